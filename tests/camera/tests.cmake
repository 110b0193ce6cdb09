# Camera transform tests (paths relative to tests/).
