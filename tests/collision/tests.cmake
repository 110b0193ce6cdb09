# Collision geometry tests (paths relative to tests/).
