# Shared compile settings and the helpers that turn a source folder into a
# library and a test folder into one test program.

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
if(VYK_WERROR)
    add_compile_options(-Werror)
endif()
if(VYK_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(VYK_FUZZ)
    # Coverage for libFuzzer in every library; only the fuzz programs link its main().
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# vyk_add_library(<target> <folder> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# Every .cpp and .h directly in <folder> (relative to src/) belongs to the library.
# DEPS are what its headers need; PRIVATE_DEPS only its sources, so they do not
# leak into the libraries above it.
function(vyk_add_library target folder)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp
        ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# vyk_add_test_folder(<folder> [APPSERVER_SIM] [NO_SHARED_MAIN] [DEPS <targets>...] [ENV <VAR=value>])
# Every .cpp in tests/<folder> goes into one GoogleTest program named
# test_<folder with / replaced by _>; its cases are registered with CTest.
# APPSERVER_SIM: the cases need the stand-in application server of the CTest
# fixture "appserver_sim" and run one after the other against it.
# NO_SHARED_MAIN: the folder brings its own main() (e.g. one that makes a
# QApplication for widget tests) instead of the shared QCoreApplication main.
function(vyk_add_test_folder folder)
    cmake_parse_arguments(ARG "APPSERVER_SIM;NO_SHARED_MAIN" "" "DEPS;ENV" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(NOT sources)
        return()
    endif()
    string(REPLACE "/" "_" name "test_${folder}")
    add_executable(${name} ${sources})
    if(ARG_NO_SHARED_MAIN)
        target_link_libraries(${name} PRIVATE vyk_test_support_nomain ${ARG_DEPS})
    else()
        target_link_libraries(${name} PRIVATE vyk_test_support ${ARG_DEPS})
    endif()
    target_compile_definitions(${name} PRIVATE
        VYK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VYK_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/${folder}/data")
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
    if(ARG_APPSERVER_SIM)
        target_compile_definitions(${name} PRIVATE VYK_APPSERVER_SIM_DIR="${APPSERVER_SIM_FIXTURE_DIR}")
        list(APPEND properties FIXTURES_REQUIRED appserver_sim RESOURCE_LOCK appserver_sim)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        NO_PRETTY_VALUES
        PROPERTIES ${properties})
endfunction()
