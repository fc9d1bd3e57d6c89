# The consistency checker mxcheck, on a library of its own that the tests link.
add_library(mx_check STATIC ${CMAKE_CURRENT_LIST_DIR}/consistency_check.cc)
target_include_directories(mx_check PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(mx_check PUBLIC mx_datafiles mx_framework)

add_executable(mxcheck ${CMAKE_CURRENT_LIST_DIR}/mxcheck.cc)
target_link_libraries(mxcheck PRIVATE mx_check CLI11::CLI11)
