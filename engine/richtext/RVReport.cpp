#include "engine/richtext/RVReport.h"

#include <stdexcept>

struct TRVReportHelper::Impl {
};

TRVReportHelper::TRVReportHelper() : impl_(std::make_unique<Impl>()) {}
TRVReportHelper::~TRVReportHelper() = default;

void TRVReportHelper::Init(int width) { (void)width; }
bool TRVReportHelper::FormatNextPage(int height) { (void)height; return false; }
int TRVReportHelper::PagesCount() const { return 0; }
void TRVReportHelper::ClearPages() {}
void TRVReportHelper::DrawPage(int, TRVCanvas&, int, int, int) const {}
TRVPageItems TRVReportHelper::PageItems(int) const { throw std::out_of_range("page number out of range"); }
void TRVReportHelper::GetFirstItemOnPage(int, int&, int&) const { throw std::out_of_range("page number out of range"); }
