// Compiled only so that the precompiled headers every test program reuses are built once.
