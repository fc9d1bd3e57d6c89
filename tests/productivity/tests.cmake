set(test_libraries mx_productivity)
