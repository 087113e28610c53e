#pragma once

// Calls into libcurl, opened when an upload or a tracker's form first needs it
// (crash/ground/optional_library.h). Included after <curl/curl.h>, in source files only.

#include "crash/ground/optional_library.h"

// curl's type-checking wrappers are macros of the same names.
#undef curl_easy_setopt
#undef curl_easy_getinfo
#define curl_easy_cleanup DADEVI_OPTIONAL(Curl, curl_easy_cleanup)
#define curl_easy_escape DADEVI_OPTIONAL(Curl, curl_easy_escape)
#define curl_easy_getinfo DADEVI_OPTIONAL(Curl, curl_easy_getinfo)
#define curl_easy_init DADEVI_OPTIONAL(Curl, curl_easy_init)
#define curl_easy_perform DADEVI_OPTIONAL(Curl, curl_easy_perform)
#define curl_easy_setopt DADEVI_OPTIONAL(Curl, curl_easy_setopt)
#define curl_easy_strerror DADEVI_OPTIONAL(Curl, curl_easy_strerror)
#define curl_free DADEVI_OPTIONAL(Curl, curl_free)
#define curl_global_init DADEVI_OPTIONAL(Curl, curl_global_init)
#define curl_slist_append DADEVI_OPTIONAL(Curl, curl_slist_append)
#define curl_slist_free_all DADEVI_OPTIONAL(Curl, curl_slist_free_all)
#define curl_url DADEVI_OPTIONAL(Curl, curl_url)
#define curl_url_cleanup DADEVI_OPTIONAL(Curl, curl_url_cleanup)
#define curl_url_get DADEVI_OPTIONAL(Curl, curl_url_get)
#define curl_url_set DADEVI_OPTIONAL(Curl, curl_url_set)
#define curl_mime_addpart DADEVI_OPTIONAL(Curl, curl_mime_addpart)
#define curl_mime_data DADEVI_OPTIONAL(Curl, curl_mime_data)
#define curl_mime_filename DADEVI_OPTIONAL(Curl, curl_mime_filename)
#define curl_mime_free DADEVI_OPTIONAL(Curl, curl_mime_free)
#define curl_mime_init DADEVI_OPTIONAL(Curl, curl_mime_init)
#define curl_mime_name DADEVI_OPTIONAL(Curl, curl_mime_name)
#define curl_mime_type DADEVI_OPTIONAL(Curl, curl_mime_type)
