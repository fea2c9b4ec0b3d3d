// A library without the application's entry point.
extern "C" int not_the_entry_point() { return 0; }
