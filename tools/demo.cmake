# The demo firm generator mxdemo and the data inspector mxdump, on one library that the tests link.
add_library(mx_demo STATIC
  ${CMAKE_CURRENT_LIST_DIR}/demo_firm.cc
  ${CMAKE_CURRENT_LIST_DIR}/demo_generator.cc
  ${CMAKE_CURRENT_LIST_DIR}/data_dump.cc)
target_include_directories(mx_demo PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(mx_demo PUBLIC mx_datafiles)

add_executable(mxdemo ${CMAKE_CURRENT_LIST_DIR}/mxdemo.cc)
target_link_libraries(mxdemo PRIVATE mx_demo CLI11::CLI11)
add_executable(mxdump ${CMAKE_CURRENT_LIST_DIR}/mxdump.cc)
target_link_libraries(mxdump PRIVATE mx_demo CLI11::CLI11)
