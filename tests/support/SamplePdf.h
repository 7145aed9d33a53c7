// A small PDF written byte by byte, with exact cross-reference offsets: one page, and optionally
// an incremental update that adds a document information dictionary (Title "Updated"). Used
// where the test needs a PDF, since the image tools here do not write one.
#pragma once

#include <cstdio>
#include <string>

#include "TestFiles.h"

namespace testsupport {

struct SamplePdf {
    std::string text;
    std::size_t firstEnd = 0;  // just after the first %%EOF and its end-of-line
};

// `brokenUpdate`: the update's startxref points at no cross-reference section.
inline SamplePdf MakeSamplePdf(bool withUpdate, bool brokenUpdate = false) {
    SamplePdf pdf;
    std::string& text = pdf.text;
    text = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    const char* const objects[] = {
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n",
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n",
    };
    std::string entries;
    char line[32];
    for (const char* object : objects) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", text.size());
        entries += line;
        text += object;
    }
    const std::size_t firstTable = text.size();
    text += "xref\n0 4\n0000000000 65535 f \n" + entries + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" +
            std::to_string(firstTable) + "\n%%EOF\n";
    pdf.firstEnd = text.size();
    if (!withUpdate) return pdf;
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", text.size());
    text += "4 0 obj\n<< /Title (Updated) >>\nendobj\n";
    const std::size_t secondTable = text.size();
    text += std::string("xref\n0 1\n0000000000 65535 f \n4 1\n") + line +
            "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R /Prev " + std::to_string(firstTable) + " >>\nstartxref\n" +
            std::to_string(brokenUpdate ? secondTable + 3 : secondTable) + "\n%%EOF\n";
    return pdf;
}

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace testsupport
