# The page scripts (page_scripts/*.js), compiled into platform_core as string constants.
set(_page_script_names bridge transport_scheme transport_messages dialog shell notification placement)
set(_page_script_inputs "")
foreach(name IN LISTS _page_script_names)
    list(APPEND _page_script_inputs "${CMAKE_CURRENT_SOURCE_DIR}/page_scripts/${name}.js")
endforeach()
list(JOIN _page_script_names "," _page_script_list)
set(_page_script_output "${CMAKE_CURRENT_BINARY_DIR}/page_scripts_text.cpp")
add_custom_command(
    OUTPUT "${_page_script_output}"
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/page_scripts
            -DNAMES=${_page_script_list} -DOUTPUT=${_page_script_output}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/page_scripts_embed.cmake
    DEPENDS ${_page_script_inputs} "${CMAKE_CURRENT_SOURCE_DIR}/page_scripts_embed.cmake"
    COMMENT "Embedding the page scripts"
    VERBATIM)
target_sources(platform_core PRIVATE page_scripts.cpp "${_page_script_output}")
