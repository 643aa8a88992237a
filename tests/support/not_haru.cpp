// A shared library that stands where libharu is looked for and is not
// libharu: it has none of libharu's functions.
extern "C" int vantrel_not_haru()
{
    return 0;
}
