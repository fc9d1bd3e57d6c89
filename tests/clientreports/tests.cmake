set(test_libraries mx_clientreports)
