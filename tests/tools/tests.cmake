set(test_libraries mx_demo mx_check mx_framework mx_datafiles)
