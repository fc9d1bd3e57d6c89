set(test_libraries mx_renumber)
