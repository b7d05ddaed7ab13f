// A tiny optional library for the loader tests.
extern "C" int ProbeAnswer() { return 42; }
