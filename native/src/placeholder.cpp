// The stand-in starts empty until its first module lands.
