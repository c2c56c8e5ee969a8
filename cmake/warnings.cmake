# Warnings for our own targets only; third-party headers are included as system headers.
function(velmoria_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Wno-missing-field-initializers
                                             -Werror=return-type)
endfunction()
