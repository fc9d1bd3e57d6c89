set(test_libraries mx_demo mx_framework mx_datafiles)
