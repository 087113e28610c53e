/*
 * Routes each listed OpenSSL call through DADEVI_OPTIONAL with the Ssl library, so a source file
 * that includes this header after the OpenSSL headers calls the library that is opened on first
 * need. Defining these names before those headers would rename the headers' own declarations.
 */
#pragma once

// Calls into OpenSSL, opened when a conversation first starts TLS
// (crash/ground/optional_library.h). Included after <openssl/ssl.h> and <openssl/err.h>, in
// source files only.

#include "crash/ground/optional_library.h"
#define ERR_error_string_n DADEVI_OPTIONAL(Ssl, ERR_error_string_n)
#define ERR_get_error DADEVI_OPTIONAL(Ssl, ERR_get_error)
// These are listed because OpenSSL's control macros, such as SSL_set_tlsext_host_name, expand to
// SSL_CTX_ctrl and SSL_ctrl.
#define SSL_CTX_ctrl DADEVI_OPTIONAL(Ssl, SSL_CTX_ctrl)
#define SSL_CTX_free DADEVI_OPTIONAL(Ssl, SSL_CTX_free)
#define SSL_CTX_new DADEVI_OPTIONAL(Ssl, SSL_CTX_new)
#define SSL_CTX_set_default_verify_paths DADEVI_OPTIONAL(Ssl, SSL_CTX_set_default_verify_paths)
#define SSL_connect DADEVI_OPTIONAL(Ssl, SSL_connect)
#define SSL_ctrl DADEVI_OPTIONAL(Ssl, SSL_ctrl)
#define SSL_free DADEVI_OPTIONAL(Ssl, SSL_free)
#define SSL_get0_param DADEVI_OPTIONAL(Ssl, SSL_get0_param)
#define SSL_get_error DADEVI_OPTIONAL(Ssl, SSL_get_error)
#define SSL_get_verify_result DADEVI_OPTIONAL(Ssl, SSL_get_verify_result)
#define SSL_new DADEVI_OPTIONAL(Ssl, SSL_new)
#define SSL_pending DADEVI_OPTIONAL(Ssl, SSL_pending)
#define SSL_read DADEVI_OPTIONAL(Ssl, SSL_read)
#define SSL_set1_host DADEVI_OPTIONAL(Ssl, SSL_set1_host)
#define SSL_set_fd DADEVI_OPTIONAL(Ssl, SSL_set_fd)
#define SSL_set_verify DADEVI_OPTIONAL(Ssl, SSL_set_verify)
#define SSL_shutdown DADEVI_OPTIONAL(Ssl, SSL_shutdown)
#define SSL_write DADEVI_OPTIONAL(Ssl, SSL_write)
#define TLS_client_method DADEVI_OPTIONAL(Ssl, TLS_client_method)
#define X509_VERIFY_PARAM_set1_ip_asc DADEVI_OPTIONAL(Ssl, X509_VERIFY_PARAM_set1_ip_asc)
#define X509_verify_cert_error_string DADEVI_OPTIONAL(Ssl, X509_verify_cert_error_string)
