/*
 * Maps the numeric MailMode and WebMode options to delivery method objects. MailMode 1 uses the
 * mail client, 2 an SMTP server and 3 each recipient's exchanger; any other value gives null.
 * WebMode 1 and 2 are HTTP uploads that differ by a flag and 3 is FTP; every other value goes to
 * the tracker factory.
 */
#include "crash/delivery/delivery_method.h"

#include "crash/delivery/email_with_mail_client.h"
#include "crash/delivery/email_with_smtp.h"
#include "crash/delivery/tracker_delivery.h"
#include "crash/delivery/web_upload.h"

std::unique_ptr<TDeliveryMethod> MailMethodOf(int mailMode) {
    switch (mailMode) {
    case 1:
        return MakeMailClientDelivery();
    case 2:
        return MakeSmtpDelivery(false);
    case 3:
        return MakeSmtpDelivery(true);
    default:
        return nullptr;
    }
}

std::unique_ptr<TDeliveryMethod> WebMethodOf(int webMode) {
    switch (webMode) {
    case 1:
        return MakeHttpUpload(false);
    case 2:
        return MakeHttpUpload(true);
    case 3:
        return MakeFtpUpload();
    default:
        // The value, 0 included, is passed unchanged, so MakeTrackerDelivery decides which numbers
        // it serves.
        return MakeTrackerDelivery(webMode);
    }
}
