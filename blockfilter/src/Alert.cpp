/*
 * Passes both texts as arguments, so percent signs in an exception's message print unchanged.
 */
#include "Alert.h"

#include <cstdio>

#include <syslog.h>

void alert(const char* message, const char* informative)
{
    syslog(LOG_ERR, "grandisor-blockfilter: %s: %s", message, informative);
    std::fprintf(stderr, "grandisor-blockfilter: %s: %s\n", message, informative);
}
