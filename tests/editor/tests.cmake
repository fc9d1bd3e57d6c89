set(test_libraries mx_framework)
