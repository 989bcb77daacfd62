// The system's web engine frees some of its own objects through a type of another size. In a
// sanitised build that check alone is left out for these tests, so that its pages can run; every
// other check still stops the process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
	return "new_delete_type_mismatch=0";
}
#endif
