// Empty: the target exists only to build a precompiled header that other
// targets with the same flags reuse.
