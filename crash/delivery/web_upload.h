#pragma once

// Uploads of the report: HTTP and HTTPS (a multipart form) and FTP, through libcurl.
//   crash/delivery/web_upload.h: MakeHttpUpload, MakeFtpUpload, MultipartBody, TWebField.

#include "crash/delivery/delivery_method.h"

#include <string>
#include <vector>

std::unique_ptr<TDeliveryMethod> MakeHttpUpload(bool secure);
std::unique_ptr<TDeliveryMethod> MakeFtpUpload();

struct TWebField {
    std::string Name;
    std::string Value;
};
struct TWebFile {
    std::string Name;
    std::string Content;
};

// The form: each field, then each file as "dl_upload_file_N", then the closing boundary.
std::string MultipartBody(const std::string& boundary, const std::vector<TWebField>& fields,
                          const std::vector<TWebFile>& files);
