# Build settings: everything the client needs is compiled in. These are placeholders until the
# operator of the game supplies the real hosts; test and demo builds point them at the loopback
# stand-ins in tests/fixtures.
set(VELMORIA_GAME_ORIGIN "https://game.velmoria.example" CACHE STRING
    "Scheme and host of the game service; the login page is <origin>/qelt/client/login.php")
set(VELMORIA_MAKER_DOMAIN "korvessa.example" CACHE STRING
    "The maker's web domain; the application identifier is qelt.<domain>")
set(VELMORIA_MAKER_SITE_ORIGIN "https://www.korvessa.example" CACHE STRING
    "Scheme and host of the maker's web site, whose pages may call host commands")
set(VELMORIA_PUBLISHER "Korvessa" CACHE STRING
    "The maker's name, shown as the publisher and developer in the packages")
set(VELMORIA_MAINTAINER "Korvessa <support@korvessa.example>" CACHE STRING
    "Name and address of whoever answers for the Debian package")
set(VELMORIA_FLAVOUR "dev" CACHE STRING "Build flavour: dev, demo, release")
set_property(CACHE VELMORIA_FLAVOUR PROPERTY STRINGS dev demo release)

if(VELMORIA_FLAVOUR STREQUAL "release")
    foreach(origin VELMORIA_GAME_ORIGIN VELMORIA_MAKER_SITE_ORIGIN)
        if(NOT ${origin} MATCHES "^https://[^/:@]+$")
            message(FATAL_ERROR "${origin} must be https://HOST in a release build, not '${${origin}}'")
        endif()
    endforeach()
endif()
