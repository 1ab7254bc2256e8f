print("skip"); exit(77)
