#pragma once

// Names the system's zone file in TZ when TZ is unset. The zone stays the
// same; without it the C library checks /etc/localtime again for every local
// time it converts, which makes reading a year of sale moments ten times slower.
// Call first thing in main(), before any date is converted.
void pinLocalTimeZone();
