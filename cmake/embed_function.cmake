# velmoria_embed(<out_var> <input> <namespace> <symbol>): a generated source holding the file.
function(velmoria_embed out_var input namespace symbol)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAMESPACE=${namespace}
                -DSYMBOL=${symbol} -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
        DEPENDS "${input}" "${PROJECT_SOURCE_DIR}/cmake/embed.cmake"
        COMMENT "Embedding ${input}"
        VERBATIM)
    set(${out_var} "${output}" PARENT_SCOPE)
endfunction()
