/*
 * Derives from one node's kind, its loaded picture and the running upload, send and TWAIN
 * availability which commands are enabled, which convert items show and how the upload items read.
 */
#include "CommandState.h"

#include "TextRules.h"

namespace vantorel {

std::string UploadCaption(const TLogoDirObject &node, bool uploading)
{
    // A running upload outranks the node: a logo with a stored URL reads "Stop upload" while
    // uploading and "Upload again" otherwise.
    return uploading ? "Stop upload" : (!node.UploadURL.empty() ? "Upload again" : "Upload");
}

TCommandState ComputeCommandState(const TLogoDirObject &node, bool uploading, bool sending, bool twainAvailable,
                                  bool pictureShown)
{
    const bool logo = node.Kind == nkLogo;
    const bool picture = logo && pictureShown;
    const bool root = node.Kind == nkRoot;
    TCommandState s;
    s.Save = picture;
    s.ImportFromTWAIN = twainAvailable;
    s.GrabFromScreen = !uploading;
    s.Upload = picture || uploading; // while an upload runs the command stops it
    s.Rename = !root;
    s.Delete = !root && !uploading;
    s.Convert = s.Mirror = s.Rotate = picture && !uploading;
    s.FitToPane = logo;
    s.SendToFriend = !sending;
    s.Settings = logo && !uploading;
    if (s.Convert) {
        // The extension is compared upper-cased, so "Photo.jpeg" hides the JPG item and leaves the
        // other three shown.
        const std::string ext = AsciiUpper(ExtractExtension(node.Name));
        s.ShowBMP = ext != ".BMP";
        s.ShowJPG = ext != ".JPG" && ext != ".JPEG";
        s.ShowGIF = ext != ".GIF";
        s.ShowPNG = ext != ".PNG";
    }
    s.UploadPopupCaption = UploadCaption(node, uploading);
    return s;
}

} // namespace vantorel
