set(test_libraries mx_renumber mx_menu)
