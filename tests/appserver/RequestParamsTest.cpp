/*
 * Checks the parts of the transport that need no server: splitting an address into name, port and
 * encryption, the defaults of a request, the parsing of error texts, the refusal of unusable
 * addresses and the masking of passwords. Most tests run a table of inputs and expected outputs
 * through one call and print the input when a row fails.
 */
#include "appserver/AppServerFunctions.h"
#include "appserver/RequestParams.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestParams, HostNameAndPort) {
    struct Case {
        const char* host;
        const char* name;
        int port;
        bool ssl;
    };
    // A missing port follows from the scheme, 80 or 443, and the scheme's case does not matter. A
    // port that is not a number or exceeds 65535 voids the whole address: empty name and -1. A
    // missing host leaves the name empty but keeps port 80.
    for (const Case& c :
         {Case{"https://server.plant:8002/api", "server.plant", 8002, true},
          Case{"http://server.plant", "server.plant", 80, false},
          Case{"HTTPS://server.plant/api", "server.plant", 443, true},
          Case{"http://server.plant:abc", "", -1, false}, Case{"http://", "", 80, false},
          Case{"http://server.plant:99999", "", -1, false}}) {
        TvykRequestParams params;
        params.Host = c.host;
        EXPECT_EQ(params.HostName(), c.name) << c.host;
        EXPECT_EQ(params.HostPort(), c.port) << c.host;
        EXPECT_EQ(params.UseSSL(), c.ssl) << c.host;
    }
}

TEST(RequestParams, InitKeepsOnlyTheHost) {
    TvykRequestParams params;
    params.Host = "https://h:1";
    // Fields get values that differ from their defaults, so a reset that skipped one would show.
    params.Content = "x";
    params.Timeout = 5;
    params.Authentication = TvykAuthentication::atNone;
    params.Headers = QStringList{"A:b"};
    params.Init();
    EXPECT_EQ(params.Host, "https://h:1");
    EXPECT_EQ(params.Content, "");
    EXPECT_EQ(params.Timeout, 0);
    EXPECT_EQ(params.Authentication, TvykAuthentication::atAppServerToken);
    // The headers become absent, which is not the same as an empty list.
    EXPECT_FALSE(params.Headers.has_value());
}

TEST(RequestResult, ErrorCodeTextSplitsAtTheFirstBar) {
    struct Case {
        const char* text;
        const char* code;
        const char* message;
    };
    for (const Case& c : {Case{"C01|No content", "C01", "No content"}, Case{"A|B|C", "A", "B"},
                          Case{"oops", "???", "oops"}, Case{"", "???", ""}}) {
        TvykRequestResult result;
        result.ErrorCodeTextToRecord(c.text);
        EXPECT_EQ(result.ErrorCode, c.code) << c.text;
        EXPECT_EQ(result.ErrorText, c.message) << c.text;
        EXPECT_FALSE(result.Success);
    }
}

TEST(Transport, AnAddressWithoutHostOrWithABadPortSendsNothing) {
    // The second address yields port 80 but no name, so checking the port alone would let it
    // through. One error covers both defects.
    for (const char* host : {"", "http://", "http://server.plant:abc"}) {
        TvykRequestParams params;
        params.Host = host;
        const TvykRequestResult result = TvykAppServerFunctions::vykHTTP_Post(params);
        EXPECT_FALSE(result.Success) << host;
        EXPECT_EQ(result.ErrorCode, "E01") << host;
        EXPECT_EQ(result.ErrorText, "Invalid Host Port") << host;
    }
}

TEST(Transport, PasswordsAreMaskedInEveryBodyForm) {
    struct Case {
        const char* body;
        const char* masked;
    };
    // The rows cover tag names in other case, attributes that must survive, a stray < inside a
    // value, an escaped quote that does not end a JSON value, and form fields at the start or in
    // the middle. PasswordHint only begins with the word and stays readable. The mask has five
    // stars whatever the length: the six letters of geheim give five.
    for (const Case& c :
         {Case{"<vykDaten><Params><User>anna</User><Password>geheim</Password></Params></vykDaten>",
               "<vykDaten><Params><User>anna</User><Password>*****</Password></Params></vykDaten>"},
          Case{"<PASSWORD a=\"1\">x<y</PASSWORD>", "<PASSWORD a=\"1\">*****</PASSWORD>"},
          Case{R"({"User":"anna","password" : "ge\"heim","App":"ZERIRA"})",
               R"({"User":"anna","password" : "*****","App":"ZERIRA"})"},
          Case{"user=anna&Password=geheim&app=x", "user=anna&Password=*****&app=x"},
          Case{"Password=geheim", "Password=*****"},
          Case{"<PasswordHint>h</PasswordHint>", "<PasswordHint>h</PasswordHint>"}}) {
        EXPECT_EQ(TvykAppServerFunctions::MaskPasswords(c.body), c.masked) << c.body;
    }
}

}  // namespace
