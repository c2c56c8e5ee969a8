# velmoria_content_table(<out_var> NAMESPACE <ns> SYMBOL <name> ROOT <dir>
#                        [SCRIPT_HASH <key>...] FILES <key>...)
# Sets <out_var> to a generated C++ source defining `const platform::ContentTable <ns>::<name>`:
# the files ROOT + key compressed with Brotli by tools/embed_content, which always runs on the
# build host: a native build builds it as one of its targets, a cross-build configures tools/
# on its own with the host's compiler.
include(ExternalProject)

set(VELMORIA_TOOLS_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(velmoria_content_table out_var)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAMESPACE;SYMBOL;ROOT" "SCRIPT_HASH;FILES")
    if(CMAKE_CROSSCOMPILING)
        set(host_dir "${CMAKE_BINARY_DIR}/host-tools")
        if(NOT TARGET velmoria_host_tools)
            ExternalProject_Add(velmoria_host_tools
                SOURCE_DIR "${VELMORIA_TOOLS_DIR}"
                BINARY_DIR "${host_dir}"
                CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
                INSTALL_COMMAND ""
                BUILD_ALWAYS ON
                BUILD_BYPRODUCTS "${host_dir}/embed_content")
        endif()
        set(tool "${host_dir}/embed_content")
        set(tool_depends velmoria_host_tools "${tool}")
    else()
        if(NOT TARGET embed_content)
            add_subdirectory("${VELMORIA_TOOLS_DIR}" "${CMAKE_BINARY_DIR}/tools")
        endif()
        set(tool "$<TARGET_FILE:embed_content>")
        set(tool_depends embed_content)
    endif()

    set(output "${CMAKE_CURRENT_BINARY_DIR}/${arg_SYMBOL}.cpp")
    set(hash_args)
    foreach(key IN LISTS arg_SCRIPT_HASH)
        list(APPEND hash_args --script-hash "${key}")
    endforeach()
    set(inputs)
    foreach(key IN LISTS arg_FILES)
        list(APPEND inputs "${arg_ROOT}${key}")
    endforeach()
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${tool}" "${output}" "${arg_NAMESPACE}" "${arg_SYMBOL}" "${arg_ROOT}" ${hash_args}
                ${arg_FILES}
        DEPENDS ${tool_depends} ${inputs}
        COMMENT "Compressing the built-in content"
        VERBATIM)
    set(${out_var} "${output}" PARENT_SCOPE)
endfunction()
