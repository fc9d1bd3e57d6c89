set(test_libraries mx_menu)
