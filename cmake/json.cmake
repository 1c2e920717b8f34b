# nlohmann/json (header-only) as the target talvor_json: Debian's nlohmann-json3-dev where it is
# installed, fetched from its release otherwise (as for a Visual Studio build on Windows).
set(TALVOR_JSON_MIN_VERSION 3.10)
if(CMAKE_CROSSCOMPILING)
    # The host's package would hand the cross compiler all of /usr/include; only the library's
    # own folder is taken, through a folder of the build's.
    find_path(TALVOR_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
    if(TALVOR_JSON_INCLUDE)
        set(json_include ${CMAKE_BINARY_DIR}/json-include)
        file(MAKE_DIRECTORY ${json_include})
        file(CREATE_LINK ${TALVOR_JSON_INCLUDE}/nlohmann ${json_include}/nlohmann SYMBOLIC)
        add_library(talvor_json INTERFACE)
        target_include_directories(talvor_json SYSTEM INTERFACE ${json_include})
        return()
    endif()
else()
    find_package(nlohmann_json ${TALVOR_JSON_MIN_VERSION} QUIET)
    if(nlohmann_json_FOUND)
        add_library(talvor_json INTERFACE)
        target_link_libraries(talvor_json INTERFACE nlohmann_json::nlohmann_json)
        return()
    endif()
endif()

include(FetchContent)
FetchContent_Declare(nlohmann_json
    URL https://github.com/nlohmann/json/releases/download/v3.11.3/json.tar.xz
    URL_HASH SHA256=d6c65aca6b1ed68e7a182f4757257b107ae403032760ed6ef121c9d55e81757d)
FetchContent_MakeAvailable(nlohmann_json)
add_library(talvor_json INTERFACE)
target_link_libraries(talvor_json INTERFACE nlohmann_json::nlohmann_json)
