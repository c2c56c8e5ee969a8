# The Linux program is hardened as Debian hardens its own packages (dpkg-buildflags with
# hardening=+all): position-independent with full RELRO and immediate binding, stack protection,
# and the checked variants of the C library's string and memory functions. The checked variants
# need optimisation, and the sanitizers do that checking better, so those builds go without.
# The Windows program has its own protections (ASLR, DEP) from its link options.
if(WIN32)
    return()
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
add_compile_options(-fstack-protector-strong)
add_link_options(-Wl,-z,relro,-z,now)
if(NOT VELMORIA_SANITIZE)
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
