set(test_libraries mx_verify)
