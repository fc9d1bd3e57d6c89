set(test_libraries mx_translist)
