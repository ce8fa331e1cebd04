// A target that only makes a precompiled header still needs one source of its own.
