# Warnings for our own targets only; third-party headers are included as system headers.
# VELMORIA_WERROR (on in every preset) turns them into errors.
option(VELMORIA_WERROR "Treat warnings in the project's own code as errors" OFF)

function(velmoria_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Wno-missing-field-initializers
                                             -Werror=return-type)
    if(VELMORIA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
