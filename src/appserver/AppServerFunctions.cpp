/*
 * Sends HTTP requests to the application server through libcurl and returns each outcome as a
 * TvykRequestResult. Prepare lays a request out and Execute runs it, either on the caller's thread
 * with the shared client or on a worker thread with a client taken from the pool. Both roads use
 * one TransportState, and a synchronous request holds its recursive lock until it has ended, so
 * taking or returning a pooled client waits for it meanwhile. Initialize must run before curl is
 * used; both roads call it themselves. Request contents and answer texts pass the masking
 * functions on their way to the trace.
 */
#include "appserver/AppServerFunctions.h"

#include "appserver/AppServerAuth.h"
#include "foundation/FileFunctions.h"
#include "foundation/ProgramPaths.h"
#include "foundation/Trace.h"
#include "foundation/Utf8.h"
#include "platform/inifile/MemIniFile.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Marks a request that got no HTTP answer. Both roads compare ErrorCode with it to tell a
// transport failure from an HTTP error, whose code is made of digits, such as "404".
const QString kUnknownError = QStringLiteral("???");

struct CurlHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// One client of the asynchronous pool.
struct PooledClient {
    // Set by TakePooledClient and cleared by ReturnPooledClient, both under the state's lock.
    // While it is set, the handle belongs to one request and Finalize leaves the client in place.
    bool InUse = false;
    CurlHandle Handle;
};

struct TransportState {
    // Recursive because vykHTTP_Post takes it and then calls vykHTTP_Request, which takes it again
    // on the same thread; a plain mutex would block there for good.
    std::recursive_mutex lock;  // the process-wide lock of the application-server client
    CurlHandle sharedHandle;    // the synchronous road's one client
    // Keyed by the id that travels with an asynchronous request. A map keeps its entries in place
    // when others are added, so work in progress is not disturbed by a growing pool.
    std::map<int, PooledClient> pool;
    TvykTransportSettings settings;
    TvykAppServerErrorEvent onError;
    // Stands after the pool on purpose: members are destroyed in reverse order, and the destructor
    // of QThreadPool waits for its workers, so their clients still exist until then.
    std::unique_ptr<QThreadPool> workers;
    std::once_flag curlInit;
};

// Built at the first call, which C++ makes safe between threads, so no other static object has to
// be set up before it.
TransportState& State() {
    static TransportState state;
    return state;
}

// Reads the answer's body and header lines while a request runs.
struct Response {
    QByteArray body;
    QByteArray headers;
    QByteArray statusLine;
};

// Called by curl once for each piece of the body, which is not null-terminated, so the length is
// passed along. Returning a number other than size * count would make curl abort the transfer with
// a write error.
size_t CollectBody(char* data, size_t size, size_t count, void* target) {
    static_cast<Response*>(target)->body.append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// Called by curl once for each header line. A new status line starts a new answer, so the lines
// gathered before are dropped: after a 302 that leads to a 200, the headers of the 200 are what
// remains. The return value follows the same rule as in CollectBody.
size_t CollectHeader(char* data, size_t size, size_t count, void* target) {
    auto* response = static_cast<Response*>(target);
    const QByteArray line(data, static_cast<qsizetype>(size * count));
    if (line.startsWith("HTTP/")) {
        response->statusLine = line.trimmed();  // the last status line wins after redirections
        response->headers.clear();
    }
    response->headers.append(line);
    return size * count;
}

// Drops the protocol and the number and joins the rest again, since a phrase may hold spaces:
// "HTTP/1.1 404 Not Found" gives "Not Found". HTTP/2 has no phrase, so "HTTP/2 404" gives an empty
// string, which Execute replaces with a general text.
QString ReasonPhrase(const QByteArray& statusLine) {
    return QString::fromUtf8(statusLine.split(' ').mid(2).join(' '));
}

// One header line of the caller: "Name:Value", "#Name:Value" (sent unencoded,
// as every header here is) or "Name" for an empty value.
QByteArray HeaderLine(const QString& line, bool rawMarker) {
    if (!line.contains(QLatin1Char(':'))) {
        return line.toUtf8() + ';';  // curl's form of a header with an empty value
    }
    QString name = line.section(QLatin1Char(':'), 0, 0);
    if (rawMarker && name.startsWith(QLatin1Char('#'))) {
        name.remove(0, 1);
    }
    const QString value = line.section(QLatin1Char(':'), 1, 1);
    // "Name:" with nothing behind it would tell curl to leave the header out; the semicolon makes
    // it send the header with an empty value.
    return value.isEmpty() ? name.toUtf8() + ';' : name.toUtf8() + ": " + value.toUtf8();
}

// Escapes names and values one by one, so that the separators '&' and '=' stay as they are:
// "a=1&b=x y" becomes "a=1&b=x%20y". Empty fields are skipped, and a field without '=' gets an
// empty value, so "a" becomes "a=". The handle serves the escaping alone; no option is set on it.
QByteArray FormBody(const QString& content, CURL* handle) {
    QByteArrayList fields;
    for (const QString& field : content.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const auto escape = [handle](const QString& text) {
            const QByteArray utf8 = text.toUtf8();
            char* escaped =
                curl_easy_escape(handle, utf8.constData(), static_cast<int>(utf8.size()));
            const QByteArray result(escaped);
            // The escaped text is curl's memory and must go back through curl_free, after
            // QByteArray has made its copy.
            curl_free(escaped);
            return result;
        };
        fields << escape(field.section(QLatin1Char('='), 0, 0)) + '=' +
                      escape(field.section(QLatin1Char('='), 1, 1));
    }
    return fields.join('&');
}

// Everything of one request that must outlive the option calls.
struct PreparedRequest {
    // Curl keeps the pointer to this list without copying it, so the list has to live until the
    // transfer is over and the option is cleared.
    HeaderList headers;
    QByteArray url;
    // Handed over with CURLOPT_POSTFIELDS, which does not copy: the bytes must stay unchanged
    // until the transfer ends.
    QByteArray body;
    QByteArray username;
    QByteArray password;
    QByteArray proxy;
    QByteArray proxyUser;
    QByteArray proxyPassword;
    QByteArray caFile;
    QByteArray method;
    // Curl writes here through a raw pointer, and the callbacks reach the response below in the
    // same way. A PreparedRequest must therefore not be moved or copied to another place between
    // Prepare and Execute.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Response response;
};

// The program's name and version, sent with every request. They do not change
// while it runs, and finding the version takes several file look-ups, which cost
// a tenth of a command's own time.
struct ProgramHeaderLines {
    QByteArray Name;
    QByteArray Version;
};

const ProgramHeaderLines& ProgramHeaders() {
    static const ProgramHeaderLines lines{
        "vykExeName: " + vykProgramPaths::ProgramFileName().toUtf8(),
        "vykExeVersion: " +
            TvykFileFunctions::GetFileVersion(vykProgramPaths::ProgramFilePath()).toUtf8()};
    return lines;
}

// Curl returns the head of the list, which for a list that is not empty is the pointer already
// owned. It is released before the reset, because a reset to the same pointer would free the list
// it is to keep. If curl runs out of memory it returns null, and the list stays as it was without
// the new line.
void AppendHeader(HeaderList& list, const QByteArray& line) {
    curl_slist* extended = curl_slist_append(list.get(), line.constData());
    if (extended != nullptr) {
        list.release();
        list.reset(extended);
    }
}

// Gives the whole header line, or an empty array when none is to be added. Basic authentication
// lands in the empty case because Prepare hands name and password to curl, which builds that
// header itself.
QByteArray AuthorizationHeader(const TvykRequestParams& params) {
    switch (params.Authentication) {
        case TvykAuthentication::atAppServerToken:
            return "Authorization: " + params.Token.toUtf8();
        case TvykAuthentication::atIntVykAppServerToken:
            return "Authorization: " + TvykAppServerAuth::MakeVykIntToken().toUtf8();
        case TvykAuthentication::atBearerToken:
            return "Authorization: Bearer " + params.Token.toUtf8();
        case TvykAuthentication::atJwtToken:
            return "Authorization: JWT " + params.Token.toUtf8();
        case TvykAuthentication::atNone:
        case TvykAuthentication::atBasic:
            break;
    }
    return {};
}

// Sets every option of one request on a handle that was reset before.
void Prepare(CURL* handle, const TvykRequestParams& params, const QString& method, bool synchronous,
             PreparedRequest& request) {
    const TvykTransportSettings& settings = State().settings;
    request.url = (params.Host + params.Resource).toUtf8();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.constData());
    // Limits the first URL and redirections to HTTP and HTTPS. Another scheme, such as ftp, ends
    // with CURLE_UNSUPPORTED_PROTOCOL, which NothingSent counts as not sent.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Curl must not use signals for its time-outs, as requests run on several threads and a signal
    // acts on the whole process.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, request.errorBuffer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &request.response);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &request.response);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings.ConnectTimeoutMs));
    // The caller's own time-out counts on the synchronous road when it is above zero. An
    // asynchronous request takes the configured one, on which the waiting time in Finalize is
    // based. The limit covers the whole transfer, including the connecting.
    const int timeout =
        synchronous && params.Timeout > 0 ? params.Timeout : settings.RequestTimeoutMs;
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.CaFile.isEmpty()) {
        request.caFile = QFile::encodeName(settings.CaFile);
        curl_easy_setopt(handle, CURLOPT_CAINFO, request.caFile.constData());
    }

    for (const QString& line : params.Headers.value_or(QStringList())) {
        AppendHeader(request.headers, HeaderLine(line, synchronous));
    }
    // The Accept value is sent for synchronous requests; asynchronous ones leave it aside, as they
    // do with Timeout and ContentType.
    if (synchronous && !params.Accept.isEmpty()) {
        AppendHeader(request.headers, "Accept: " + params.Accept.toUtf8());
    }
    AppendHeader(request.headers, ProgramHeaders().Name);
    AppendHeader(request.headers, ProgramHeaders().Version);
    AppendHeader(request.headers, "Expect:");  // no 100-continue round trip

    if (params.Authentication == TvykAuthentication::atBasic) {
        request.username = params.Username.toUtf8();
        request.password = params.Password.toUtf8();
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(handle, CURLOPT_USERNAME, request.username.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, request.password.constData());
    } else if (const QByteArray authorization = AuthorizationHeader(params);
               !authorization.isEmpty()) {
        AppendHeader(request.headers, authorization);
    }

    if (!params.ProxyServer.isEmpty() && params.ProxyPort > 0) {
        request.proxy = params.ProxyServer.toUtf8();
        request.proxyUser = params.ProxyUser.toUtf8();
        request.proxyPassword = params.ProxyPassword.toUtf8();
        curl_easy_setopt(handle, CURLOPT_PROXY, request.proxy.constData());
        curl_easy_setopt(handle, CURLOPT_PROXYPORT, static_cast<long>(params.ProxyPort));
        curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, request.proxyUser.constData());
        curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, request.proxyPassword.constData());
    } else {
        // Only the configured proxy: the environment's proxy variables would send
        // the commands (and the log-in's password) wherever they point.
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
    }
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, params.Http_EnableRedirections ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, params.FreshConnection ? 1L : 0L);

    // The body and its content type.
    const QString contentType = params.ContentType.toLower();
    QByteArray bodyType;
    // The lower-case copy is for comparing; the last branch sends the type as the caller wrote it.
    // A type that contains "xml" is sent as plain "application/xml", so "text/xml; charset=utf-8"
    // loses its addition. Asynchronous requests go out as "text/plain" whatever type was given.
    if (!synchronous || contentType.isEmpty()) {
        bodyType = "text/plain";
        request.body = params.Content.toUtf8();
    } else if (contentType.contains(QLatin1String("xml"))) {
        bodyType = "application/xml";
        request.body = params.Content.toUtf8();
    } else if (contentType == QLatin1String("application/x-www-form-urlencoded")) {
        bodyType = "application/x-www-form-urlencoded";
        request.body = FormBody(params.Content, handle);
    } else {
        bodyType = params.ContentType.toUtf8();
        request.body = params.Content.toUtf8();
    }

    request.method = method.toUpper().toLatin1();
    // A GET goes out without body and content type, so what was put into request.body above has no
    // effect on it.
    if (request.method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        AppendHeader(request.headers, "Content-Type: " + bodyType);
        // The explicit size keeps curl from measuring the body up to its first null byte, and lets
        // an empty body go out with length 0.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.constData());
        // Setting POSTFIELDS has already made this a POST. The custom request changes just the
        // verb, so PUT, PATCH and DELETE carry their body in the same way.
        if (request.method != "POST") {
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.constData());
        }
    }
    // Comes after the last AppendHeader: the list starts as null and gets its head with the first
    // line, so a pointer handed over earlier could miss it.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, request.headers.get());
}

// What the operator reads about a request that got no answer; the library's own
// text goes to the trace only.
QString TransportFailureText(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return QStringLiteral(
                "Zeitüberschreitung: Der Server hat nicht rechtzeitig geantwortet.");
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return QStringLiteral(
                "Keine Verbindung zum Server. Bitte Netzwerk und Serveradresse "
                "prüfen.");
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return QStringLiteral(
                "Zertifikat des Servers nicht vertrauenswürdig. Bitte die "
                "Zertifikatseinstellung prüfen.");
        case CURLE_SSL_CONNECT_ERROR:
            return QStringLiteral("Keine gesicherte Verbindung zum Server möglich.");
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return QStringLiteral(
                "Die Verbindung zum Server wurde unterbrochen, bevor eine "
                "Antwort kam.");
        default:
            // Keeps curl's number for the operator to pass on: CURLE_TOO_MANY_REDIRECTS, for one,
            // reads "Fehler 47".
            return QStringLiteral("Übertragungsfehler zum Server (Fehler %1).")
                .arg(static_cast<int>(code));
    }
}

// Whether the transfer got as far as a connection over which a request can go:
// the TCP connection, and for HTTPS its secure session.
bool ConnectionMade(CURL* handle) {
    // Curl leaves these times at 0 for a step that was not finished. If an HTTPS server accepts
    // the connection after 20 ms but its handshake hangs, connectedUs is 20000 and securedUs is 0,
    // so the answer is false. For plain HTTP the first time alone decides.
    curl_off_t connectedUs = 0;
    curl_off_t securedUs = 0;
    const char* scheme = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connectedUs) != CURLE_OK ||
        curl_easy_getinfo(handle, CURLINFO_APPCONNECT_TIME_T, &securedUs) != CURLE_OK ||
        curl_easy_getinfo(handle, CURLINFO_SCHEME, &scheme) != CURLE_OK) {
        return true;  // unknown: the request may have gone out
    }
    const bool secure = scheme != nullptr && qstricmp(scheme, "https") == 0;
    return connectedUs > 0 && (!secure || securedUs > 0);
}

// Whether a failed request surely never reached the server: the failure lies in
// making the connection or its secure session, and no byte of a request went out
// in this transfer (the library may have sent it on a kept connection before it
// tried a new one). A time-out counts only while the connection was being made;
// one after sending may have left the command carried out.
bool NothingSent(CURL* handle, CURLcode code) {
    // Checked before the error code, since the code describes the last attempt alone. If 300 bytes
    // went out on a kept connection and the new connection then failed with CURLE_COULDNT_CONNECT,
    // the answer must still be false. When the count cannot be read, the answer is false as well.
    long requestBytes = 0;
    if (curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &requestBytes) != CURLE_OK ||
        requestBytes != 0) {
        return false;
    }
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return true;
        case CURLE_OPERATION_TIMEDOUT:
            return !ConnectionMade(handle);
        // A code that is not listed counts as possibly sent, so that a new or rare error does not
        // lead to a command being taken as not carried out.
        default:
            return false;
    }
}

// Runs a prepared request; a transport failure gives "???" and a German reason,
// an HTTP error its status as code and its reason phrase as text.
TvykRequestResult Execute(CURL* handle, PreparedRequest& request) {
    // Expects a handle that Prepare has set up with this same request. On a transport failure it
    // returns early with RawBytes left empty, even if part of a body had arrived.
    TvykRequestResult result;
    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        result.ErrorCode = kUnknownError;
        result.ErrorText = TransportFailureText(code);
        result.NothingSent = NothingSent(handle, code);
        TvykTrace::Main().LogError(QStringLiteral("HTTP transport: ") +
                                   QString::fromUtf8(request.errorBuffer[0] != '\0'
                                                         ? request.errorBuffer
                                                         : curl_easy_strerror(code)));
        return result;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    result.ResponseCode = static_cast<std::int32_t>(status);
    // Moves the body out instead of copying it, so request.response.body must not be read after
    // this.
    result.RawBytes = std::move(request.response.body);
    // Text is read only when it is whole: a damaged answer must not be read
    // with replacement characters.
    result.InvalidUtf8 = !vykIsValidUtf8(result.RawBytes);
    // Everything from 300 up is an error. A 302 also ends here when redirections are switched off,
    // with ErrorCode "302" and its reason phrase. The body is kept in RawBytes in both cases.
    if (status <= 299) {
        result.Success = true;
    } else {
        result.ErrorCode = QString::number(status);
        const QString reason = ReasonPhrase(request.response.statusLine);
        result.ErrorText = reason.isEmpty() ? QStringLiteral("HTTP-Fehler") : reason;
        TvykTrace::Main().LogText(QStringLiteral("HTTP error answer headers"),
                                  QString::fromUtf8(request.response.headers).trimmed());
    }
    return result;
}

// The answer's text for the trace, with secrets masked. A large answer is
// traced by its beginning: the trace keeps a bounded size anyway, and decoding
// all of it would double the answer's memory for nothing.
QString AnswerForTrace(const TvykRequestResult& result) {
    if (result.InvalidUtf8) {
        return QStringLiteral("<%1 bytes, no valid UTF-8>").arg(result.RawBytes.size());
    }
    constexpr qsizetype kTracedBytes = 64 * 1024;
    if (result.RawBytes.size() <= kTracedBytes) {
        return TvykAppServerFunctions::MaskPasswords(QString::fromUtf8(result.RawBytes));
    }
    // Cut at a character boundary: continuation bytes look like 10xxxxxx.
    qsizetype cut = kTracedBytes;
    // RawBytes[cut] is the first byte left out, and it exists because the answer is longer than
    // the limit. If a two-byte "ü" lies on bytes 65535 and 65536, byte 65536 is a continuation
    // byte, so cut becomes 65535 and the whole character is left out. The answer is known to be
    // valid UTF-8 here, so the loop takes three steps at most.
    while (cut > 0 && (static_cast<unsigned char>(result.RawBytes[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return TvykAppServerFunctions::MaskPasswordsOfBeginning(
               QString::fromUtf8(result.RawBytes.first(cut))) +
           QStringLiteral("… (%1 Bytes)").arg(result.RawBytes.size());
}

// Hands out the first idle client in order of id, or adds one when all are busy, so the pool grows
// with the number of requests in flight at once. The handle stays the property of the pool; the
// caller gives it back through ReturnPooledClient with the returned id and must not free it.
int TakePooledClient(CURL*& handle) {
    auto& state = State();
    std::lock_guard lock(state.lock);
    for (auto& [id, client] : state.pool) {
        if (!client.InUse) {
            client.InUse = true;
            handle = client.Handle.get();
            return id;
        }
    }
    const int id = static_cast<int>(state.pool.size());
    PooledClient& client = state.pool[id];
    client.InUse = true;
    client.Handle.reset(curl_easy_init());
    handle = client.Handle.get();
    return id;
}

// After this another thread may reset and use the client at once, so the caller must be done with
// the handle. An id that is not in the pool is ignored.
void ReturnPooledClient(int id) {
    auto& state = State();
    std::lock_guard lock(state.lock);
    if (auto it = state.pool.find(id); it != state.pool.end()) {
        it->second.InUse = false;
    }
}

// Creates the thread pool at first use, and again if a request follows Finalize. The lock covers
// the creation and is released before the caller starts its work.
QThreadPool& Workers() {
    auto& state = State();
    std::lock_guard lock(state.lock);
    if (!state.workers) {
        state.workers = std::make_unique<QThreadPool>();
        // Every request in flight has its own worker, as every one has its own client.
        state.workers->setMaxThreadCount(1024);
    }
    return *state.workers;
}

}  // namespace

// Passes the struct's own initial values, 5000 and 30000 ms, as the third argument, so these
// numbers are kept in one place, the header.
TvykTransportSettings TvykTransportSettings::FromIni(const MemIniFile& ini) {
    const QString section = QStringLiteral("AppServer");
    TvykTransportSettings settings;
    settings.ConnectTimeoutMs =
        ini.ReadInteger(section, QStringLiteral("ConnectTimeoutMs"), settings.ConnectTimeoutMs);
    settings.RequestTimeoutMs =
        ini.ReadInteger(section, QStringLiteral("RequestTimeoutMs"), settings.RequestTimeoutMs);
    settings.CaFile = ini.ReadString(section, QStringLiteral("CaFile"), QString());
    settings.AllowPlainHttpLogin =
        ini.ReadBool(section, QStringLiteral("AllowPlainHttpLogin"), false);
    return settings;
}

// May be called any number of times; call_once lets the first call do the work and makes others
// wait for it. The shut-down routine is registered in that first call if the application object
// exists by then, so create the object first.
void TvykAppServerFunctions::Initialize() {
    std::call_once(State().curlInit, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // A request still running when the application object goes would otherwise
        // outlive the trace channels its worker writes to at static destruction.
        if (QCoreApplication::instance() != nullptr) {
            qAddPostRoutine(&TvykAppServerFunctions::Finalize);
        }
    });
}

// Stops the workers first and frees the clients afterwards, since a worker may still be using its
// client. Requests are possible again later: the thread pool and the shared client are created
// anew on demand.
void TvykAppServerFunctions::Finalize() {
    auto& state = State();
    QThreadPool* workers = nullptr;
    int longestRequestMs = 0;
    {
        // The lock is held just for reading and is released before the wait. Workers need it in
        // ReturnPooledClient, so waiting with the lock held would keep them from finishing.
        std::lock_guard lock(state.lock);
        workers = state.workers.get();
        longestRequestMs = state.settings.ConnectTimeoutMs + state.settings.RequestTimeoutMs;
    }
    // Every request ends within its own time-outs, so this wait is bounded. The
    // idle workers end now, while the TLS library can still free their per-thread
    // state (at static destruction it may be gone already).
    const bool idle = workers == nullptr || workers->waitForDone(longestRequestMs + 1000);
    std::lock_guard lock(state.lock);
    // If workers are still running, the thread pool stays, because its destructor would wait for
    // them without a limit.
    if (idle) {
        state.workers.reset();
    }
    for (auto it = state.pool.begin(); it != state.pool.end();) {
        // A client also counts as in use while its completion is queued for the main thread and
        // has not run, so it may be left over here. The next position is taken from erase, as the
        // erased iterator is no longer valid.
        it = it->second.InUse ? std::next(it) : state.pool.erase(it);
    }
    state.sharedHandle.reset();
}

// Takes effect with the next request that is prepared; one already running has given its time-outs
// and CA file to curl.
void TvykAppServerFunctions::SetSettings(const TvykTransportSettings& settings) {
    std::lock_guard lock(State().lock);
    State().settings = settings;
}

TvykTransportSettings TvykAppServerFunctions::Settings() {
    std::lock_guard lock(State().lock);
    return State().settings;
}

// Replaces the handler set before; an empty one switches the reports off.
void TvykAppServerFunctions::SetOnAppServerError(TvykAppServerErrorEvent handler) {
    State().onError = std::move(handler);
}

// Runs the handler on the calling thread. From vykHTTP_Request that happens with the lock held, so
// a slow handler also holds up other threads that need the transport. Asynchronous failures are
// not reported here; they reach the request's own handler.
void TvykAppServerFunctions::DoAppServerError(const QString& errorCode, const QString& errorText,
                                              const QString& errorInfo) {
    if (State().onError) {
        State().onError({errorCode, errorText, errorInfo});
    }
}

// Checks the address before anything is sent, so a bad host or port comes back as a result without
// touching curl. The other verbs go straight to vykHTTP_Request without this check.
TvykRequestResult TvykAppServerFunctions::vykHTTP_Post(const TvykRequestParams& params) {
    TvykTraceScope scope(TvykTrace::Main(), QStringLiteral("TvykAppServerFunctions.vykHTTP_Post"));
    std::lock_guard lock(State().lock);
    if (params.Host.isEmpty() || params.HostName().isEmpty() || params.HostPort() == -1) {
        TvykRequestResult result;
        result.ErrorCodeTextToRecord(QStringLiteral("E01|Invalid Host Port"));
        return result;
    }
    return vykHTTP_PostRest(params);
}

TvykRequestResult TvykAppServerFunctions::vykHTTP_PostRest(const TvykRequestParams& params) {
    return vykHTTP_Request(params, QStringLiteral("POST"));
}
TvykRequestResult TvykAppServerFunctions::vykHTTP_GetRest(const TvykRequestParams& params) {
    return vykHTTP_Request(params, QStringLiteral("GET"));
}
TvykRequestResult TvykAppServerFunctions::vykHTTP_Get(const TvykRequestParams& params) {
    return vykHTTP_Request(params, QStringLiteral("GET"));
}
TvykRequestResult TvykAppServerFunctions::vykHTTP_Put(const TvykRequestParams& params) {
    return vykHTTP_Request(params, QStringLiteral("PUT"));
}
TvykRequestResult TvykAppServerFunctions::vykHTTP_Patch(const TvykRequestParams& params) {
    return vykHTTP_Request(params, QStringLiteral("PATCH"));
}
TvykRequestResult TvykAppServerFunctions::vykHTTP_Delete(const TvykRequestParams& params) {
    return vykHTTP_Request(params, QStringLiteral("DELETE"));
}

// Writes the file after a successful GET alone; on an HTTP or transport error the file is not
// touched. The whole answer is held in memory before it is written.
TvykRequestResult TvykAppServerFunctions::vykHTTP_GetAndSaveToFile(const TvykRequestParams& params,
                                                                   const QString& fileName) {
    TvykRequestResult result = vykHTTP_GetRest(params);
    if (result.Success) {
        // QSaveFile writes to a temporary file and puts it in place with commit, so a failed write
        // leaves an existing file as it was. The condition stops at the first step that fails, and
        // errorString then describes that step.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(result.RawBytes) < 0 || !file.commit()) {
            result.ErrorCodeTextToRecord(QStringLiteral("E03|Unknown Error"));
            result.ErrorText = file.errorString();
        }
    }
    return result;
}

// The common end of the synchronous calls. It holds the lock from the set-up until the trace is
// written, so these requests run one after another and share the kept connections of one client.
TvykRequestResult TvykAppServerFunctions::vykHTTP_Request(const TvykRequestParams& params,
                                                          const QString& method) {
    const auto& trace = TvykTrace::Main();
    TvykTraceScope scope(trace, QStringLiteral("TvykAppServerFunctions.vykHTTP_Request"));
    Initialize();
    auto& state = State();
    std::lock_guard lock(state.lock);
    if (!state.sharedHandle) {
        state.sharedHandle.reset(curl_easy_init());
    }
    CURL* handle = state.sharedHandle.get();
    curl_easy_reset(handle);  // nothing of the previous request carries over; connections stay open

    PreparedRequest request;
    Prepare(handle, params, method, true, request);
    trace.LogValue(QStringLiteral("Url"), params.Host);
    trace.LogValue(QStringLiteral("Content"), MaskPasswords(params.Content));
    trace.LogValue(QStringLiteral("Resource"), params.Resource);

    TvykRequestResult result = Execute(handle, request);
    // The handle outlives this call, but the header list is freed with request on return, so the
    // handle must let go of it first.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    // The error event is raised for transport failures alone. An HTTP error such as 404 is an
    // answer: it is traced with its content and left to the caller.
    if (result.ErrorCode == kUnknownError) {
        trace.LogError(QStringLiteral("vykHTTP_Request: %1").arg(result.ErrorText));
        DoAppServerError(result.ErrorCode, result.ErrorText, QString());
    } else {
        trace.LogValue(QStringLiteral("Result content"), AnswerForTrace(result));
    }
    return result;
}

QString TvykAppServerFunctions::vykHTTP_PostAsync(const TvykRequestParams& params,
                                                  TvykRequestFinished handler,
                                                  bool syncWithMainThread) {
    return vykHTTP_RequestAsync(params, QStringLiteral("POST"), std::move(handler),
                                syncWithMainThread);
}

void TvykAppServerFunctions::vykHTTP_GetAsync(const TvykRequestParams& params,
                                              TvykRequestFinished handler,
                                              bool syncWithMainThread) {
    vykHTTP_RequestAsync(params, QStringLiteral("GET"), std::move(handler), syncWithMainThread);
}

// Prepares the request on the calling thread and sends it on a worker. All that curl needs is
// copied from params before the return, so the caller need not keep params alive.
QString TvykAppServerFunctions::vykHTTP_RequestAsync(const TvykRequestParams& params,
                                                     const QString& method,
                                                     TvykRequestFinished handler,
                                                     bool syncWithMainThread) {
    const auto& trace = TvykTrace::Main();
    TvykTraceScope scope(trace, QStringLiteral("TvykAppServerFunctions.vykHTTP_RequestAsync"));
    Initialize();
    CURL* handle = nullptr;
    const int clientId = TakePooledClient(handle);
    curl_easy_reset(handle);
    // Lives on the heap because curl keeps pointers into it while the closure moves from thread to
    // thread; the closure's share keeps it alive until the transfer is over.
    auto request = std::make_shared<PreparedRequest>();
    Prepare(handle, params, method, false, *request);
    trace.LogValue(QStringLiteral("Request-Content"), MaskPasswords(params.Content));

    // The transfer runs without the state's lock. That works because the client was marked as in
    // use for this request alone, and a curl handle must not be used by two threads at once.
    Workers().start(
        [handle, clientId, request, handler = std::move(handler), syncWithMainThread]() mutable {
            TvykRequestResult result = Execute(handle, *request);
            // Must come before the completion: once the client is returned, another request may be
            // setting its own headers on this handle.
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
            const auto& channel = TvykTrace::Main();
            if (result.ErrorCode == kUnknownError) {
                channel.LogError(QStringLiteral("Response-Error\r\n") + result.ErrorText);
            } else {
                channel.LogValue(QStringLiteral("Response-Content"), AnswerForTrace(result));
            }
            auto complete = [clientId, result = std::move(result),
                             handler = std::move(handler)]() mutable {
                // The client goes back before the handler runs, so a handler that starts the next
                // request can get the same client, with its open connection, instead of making the
                // pool larger.
                ReturnPooledClient(clientId);
                if (handler) {
                    handler(std::move(result));
                }
            };
            // The queued call needs a running event loop on the application object's thread; until
            // it runs, the client stays taken. Without an application object, or when the flag is
            // off, the handler runs on the worker thread.
            if (syncWithMainThread && QCoreApplication::instance() != nullptr) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(complete),
                                          Qt::QueuedConnection);
            } else {
                complete();
            }
        });
    return params.Content;
}

// Compares with case. The prefix covers each command that begins with "Get", so a new command that
// changes data must not be named that way. "ReportFileListGet" has the word at its end and is
// therefore listed by itself.
bool TvykAppServerFunctions::IsRepeatableCommand(const QString& command) {
    return command.startsWith(QLatin1String("Get")) || command == QLatin1String("Ping") ||
           command == QLatin1String("PingDB") || command == QLatin1String("ReportFileListGet") ||
           command == QLatin1String("LoginAppServer");
}

bool TvykAppServerFunctions::IsLoopbackHost(const QString& host) {
    const QString name = host.toLower();
    if (name == QLatin1String("localhost") || name == QLatin1String("localhost.")) {
        return true;
    }
    const QStringList parts = name.split(QLatin1Char('.'));
    // Four parts are judged as IPv4 and nothing else, so "127.0.0.example" is a name and gives
    // false. The digit test is needed beside toInt, which would also accept a sign, as in "+12".
    if (parts.size() == 4) {
        for (const QString& part : parts) {
            bool isNumber = false;
            const int value = part.toInt(&isNumber);
            if (!isNumber || part.isEmpty() || part.size() > 3 || value < 0 || value > 255 ||
                !std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); })) {
                return false;
            }
        }
        return parts.front().toInt() == 127;
    }
    // IPv6: "::1" in its short or its full form.
    QString v6 = name;
    // Brackets are removed because a URL writes an IPv6 address as "[::1]".
    v6.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    if (v6 == QLatin1String("::1")) {
        return true;
    }
    // The full form needs eight groups, seven of them 0 and the last 1, with leading zeros
    // allowed, as in "0000" or "0001". Other shortened spellings such as "0::1" do not split into
    // eight groups and give false.
    const QStringList groups = v6.split(QLatin1Char(':'));
    if (groups.size() != 8) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        bool isNumber = false;
        const int value = groups[i].toInt(&isNumber, 16);
        if (!isNumber || value != (i == 7 ? 1 : 0)) {
            return false;
        }
    }
    return true;
}

// Counts idle and busy clients alike.
int TvykAppServerFunctions::PoolSize() {
    std::lock_guard lock(State().lock);
    return static_cast<int>(State().pool.size());
}

namespace {

const QString kMask = QStringLiteral("*****");
// Passwords and keys, in commands and in answers alike.
const QString kSecretNames =
    QStringLiteral("(?:Password|Passwort|Kennwort|SigningKey|Secret|Token)");

}  // namespace

// Runs the three patterns over the text one after another without first finding out its format.
// The expressions are static, so they are compiled once and shared by later calls.
QString TvykAppServerFunctions::MaskPasswords(const QString& body) {
    // Group 1 is the start tag, 2 the name, 3 the value and 4 the end tag; \2 ties the end tag to
    // the same name. The secret names form a group that does not capture, so these numbers hold.
    // "<Token a="1">abc</Token>" becomes "<Token a="1">*****</Token>", and "<TokenCount>" is left
    // alone because a space or '>' must follow the name. Values may span lines.
    static const QRegularExpression xml(
        QStringLiteral("(<(%1)(?:\\s[^>]*)?>)(.*?)(</\\2\\s*>)").arg(kSecretNames),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Steps over escaped characters in pairs, so a quote inside the value does not end it:
    // "Token": "a\"b" becomes "Token": "*****" as a whole.
    static const QRegularExpression json(
        QStringLiteral("(\"%1\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\"").arg(kSecretNames),
        QRegularExpression::CaseInsensitiveOption);
    // The name must stand at the start of the text or after '&', and the value reaches to the next
    // '&': "User=a&Password=b&X=1" becomes "User=a&Password=*****&X=1".
    static const QRegularExpression form(QStringLiteral("((?:^|&)%1=)[^&]*").arg(kSecretNames),
                                         QRegularExpression::CaseInsensitiveOption);
    QString masked = body;
    masked.replace(xml, QStringLiteral("\\1") + kMask + QStringLiteral("\\4"));
    masked.replace(json, QStringLiteral("\\1\"") + kMask + QStringLiteral("\""));
    masked.replace(form, QStringLiteral("\\1") + kMask);
    return masked;
}

QString TvykAppServerFunctions::MaskPasswordsOfBeginning(const QString& beginning) {
    // After the whole values are masked, only the last value can still be open:
    // an element without its end tag, a JSON string without its closing quote
    // (form fields are masked up to the end anyway).
    static const QRegularExpression openXml(
        QStringLiteral("(<(%1)(?:\\s[^>]*)?>)(?:(?!</\\2\\s*>).)*+\\z").arg(kSecretNames),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The optional backslash before the end covers a cut in the middle of an escape, where the
    // pair rule finds no second character. The replacement leaves out the closing quote, so the
    // trace still shows that the value was cut.
    static const QRegularExpression openJson(
        QStringLiteral("(\"%1\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*+\\\\?\\z").arg(kSecretNames),
        QRegularExpression::CaseInsensitiveOption);
    // Whole values must be masked first; the two patterns after it then deal with a value that
    // runs up to the cut.
    QString masked = MaskPasswords(beginning);
    masked.replace(openXml, QStringLiteral("\\1") + kMask);
    masked.replace(openJson, QStringLiteral("\\1\"") + kMask);
    return masked;
}
