# The page authors' reference (docs/page-api.md, docs/velmoria-host.d.ts), written by
# tools/page_api.cpp from the command table and its documents. The files are kept in the source
# tree; `cmake --build --preset dev --target page-api-docs` refreshes them, and a test fails while
# they differ from what the table says.
add_executable(page_api "${PROJECT_SOURCE_DIR}/tools/page_api.cpp")
target_link_libraries(page_api PRIVATE platform_core)
velmoria_warnings(page_api)

add_custom_target(page-api-docs
    COMMAND page_api write "${PROJECT_SOURCE_DIR}/docs"
    COMMENT "Writing docs/page-api.md and docs/velmoria-host.d.ts from the command table"
    VERBATIM)

add_test(NAME page_api.reference_current
         COMMAND page_api check "${PROJECT_SOURCE_DIR}/docs")
# The declarations compile, and type a page's calls: a sample page that uses them right
# compiles, and each wrong use in it is an error (see tests/page_api/).
find_program(TSC tsc REQUIRED)
add_test(NAME page_api.declarations_type_calls
         COMMAND ${TSC} --noEmit --strict --target es2020 --lib es2020,dom
                 "${PROJECT_SOURCE_DIR}/docs/velmoria-host.d.ts"
                 "${PROJECT_SOURCE_DIR}/tests/page_api/sample_page.ts")
set_tests_properties(page_api.reference_current page_api.declarations_type_calls
                     PROPERTIES LABELS unit)
