# The JSON library is headers only, so a cross build can use the build machine's copy; but it
# must not put the build machine's whole /usr/include before the cross compiler's own headers,
# as the package's configuration would. Only its folder is made visible.
find_path(BINX_HOST_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(binx_host_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${binx_host_headers})
file(CREATE_LINK ${BINX_HOST_NLOHMANN_JSON_INCLUDE}/nlohmann ${binx_host_headers}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${binx_host_headers})
