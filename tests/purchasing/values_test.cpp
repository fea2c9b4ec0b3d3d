// The readers of the purchasing replies: lists, numbers, ids, method labels and days, and the
// summary reply as a whole.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "screens/purchasing/consignment_state.h"
#include "screens/purchasing/purchasing_values.h"

using namespace purchasing;

TEST(PurchasingValues, ListsKeepTheirLengthAndReadOtherElementsAsEmptyRecords) {
    // One record, followed by a number, a text, a null and an array, which must each hold their
    // place as an empty record.
    const Json list = Json::array({Json{{"a", 1}}, 5, "x", nullptr, Json::array()});
    const Json read = asList(&list);
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[0], (Json{{"a", 1}}));
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(read[i], Json::object()) << i;
    // Whatever is not itself an array gives an empty list. An object with a list under "items" is
    // not unwrapped.
    for (const Json &other : {Json("text"), Json(3), Json{{"items", Json::array()}}, Json(nullptr)})
        EXPECT_EQ(asList(&other), Json::array()) << other.dump();
    EXPECT_EQ(asList(nullptr), Json::array());
}

// Amounts and quantities received: a number or the text of one; a value that stands but does
// not read is unknown (NaN), never 0, so a total it enters is unknown too.
TEST(PurchasingValues, NumbersFromNumbersOrNumericText) {
    // An empty real stands for an expected NaN. The whole reading falls back to 0 instead, and
    // does not round: 2.5 gives 0, not 2. "1e3" is 1000 as a real but 0 as a whole, and "5.000" is
    // refused although "2.5" reads.
    const struct {
        Json value;
        std::optional<double> real;
        qint64 whole;
    } cases[] = {
        {12, 12, 12},          {"12", 12, 12},     {" 7 ", 7, 7},       {2.5, 2.5, 0},   {"2.5", 2.5, 0},
        {"abc", {}, 0},        {nullptr, {}, 0},   {true, {}, 0},       {"1e3", 1000, 0}, {"NaN", {}, 0},
        {Json::object(), {}, 0}, {-3, -3, -3},     {"5.000", {}, 0},
    };
    for (const auto &c : cases) {
        // NaN is unequal even to itself, so it needs isnan and cannot stand in the table as a
        // value to compare.
        if (c.real) EXPECT_DOUBLE_EQ(realOf(&c.value), *c.real) << c.value.dump();
        else EXPECT_TRUE(std::isnan(realOf(&c.value))) << c.value.dump();
        EXPECT_EQ(wholeOf(&c.value), c.whole) << c.value.dump();
    }
    // A field that is absent, passed as a null pointer, counts as 0, unlike a JSON null that is
    // present, which gives NaN.
    EXPECT_EQ(realOf(nullptr), 0.0);
}

TEST(PurchasingValues, IdsArePositiveWholeNumbersOnly) {
    // Text has to be a plain whole number, so "11.0" and "1; DROP" give no id at all rather than
    // their leading digits. Zero and negative numbers are refused as well.
    const struct {
        Json value;
        std::optional<qint64> id;
    } cases[] = {{11, 11}, {"12", 12}, {0, std::nullopt}, {-4, std::nullopt}, {11.5, std::nullopt},
                 {"11.0", std::nullopt}, {"1; DROP", std::nullopt}, {nullptr, std::nullopt}};
    for (const auto &c : cases) EXPECT_EQ(idOf(Json{{"id", c.value}}, "id"), c.id) << c.value.dump();
    EXPECT_EQ(idOf(Json::object(), "id"), std::nullopt);
}

TEST(PurchasingValues, MethodLabelsAndSettlementDays) {
    // Here null is a JSON null that is present in a reply; the bare nullptr passed below stands
    // for a missing field. Both must read as "-".
    const Json cash = "cash", transfer = "transfer", qris = "qris", debit = "debit", empty = "", null = nullptr;
    EXPECT_EQ(methodLabel(&cash), "Tunai");
    EXPECT_EQ(methodLabel(&transfer), "Transfer");
    EXPECT_EQ(methodLabel(&qris), "QRIS");
    EXPECT_EQ(methodLabel(&debit), "Debit");
    EXPECT_EQ(methodLabel(&empty), "-");
    EXPECT_EQ(methodLabel(&null), "-");
    EXPECT_EQ(methodLabel(nullptr), "-");

    const Json stamp = "2024-05-01 13:45:00", day = "2025-03-05", garbage = "kemarin";
    // The time of day is dropped, and a date without one reads the same way. Text that is no date
    // gives "-" instead of being shown as it came.
    EXPECT_EQ(settlementDay(&stamp), "01 May 2024");
    EXPECT_EQ(settlementDay(&day), "05 Mar 2025");
    EXPECT_EQ(settlementDay(&garbage), "-");
    EXPECT_EQ(settlementDay(&null), "-");
    EXPECT_EQ(settlementDay(nullptr), "-");

    // A fractional quantity keeps its decimal point, while the rupiah amount uses the dot to group
    // thousands.
    EXPECT_EQ(quantityTimes(2.5, 300), "2.5 x Rp 300");
    EXPECT_EQ(quantityTimes(3, 15000), "3 x Rp 15.000");
}

TEST(ConsignmentSummary, ReadsRowsTotalsAndCount) {
    using consignment::readSummary;
    // Numbers arrive partly as text, and the second element, 7, is no record. The overall total is
    // 0.5 above that of the one readable row, so a total added up from the rows would be noticed.
    const Json reply{{"success", true},
                     {"data", Json{{"summary", Json::array({Json{{"supplier_id", "5"}, {"supplier_name", "Bu Ani"},
                                                                 {"total_payable", "36400"}, {"total_items", 3}},
                                                            7})},
                                   {"total_payable", "36400.5"}}}};
    const consignment::Summary s = readSummary(reply);
    // The element 7 still makes a row, with defaults in its fields, so it is also part of the
    // count of 2 below.
    ASSERT_EQ(s.suppliers.size(), 2u);
    EXPECT_EQ(s.suppliers[0].supplierId, 5);
    EXPECT_EQ(s.suppliers[0].supplierName, "Bu Ani");
    EXPECT_DOUBLE_EQ(s.suppliers[0].totalPayable, 36400);
    EXPECT_EQ(s.suppliers[0].totalItems, "3");
    // The record has no total_qty, which reads as the text "0".
    EXPECT_EQ(s.suppliers[0].totalQty, "0");
    EXPECT_EQ(s.suppliers[1].supplierName, "-"); // an element that is not a record
    EXPECT_DOUBLE_EQ(s.totalPayable, 36400.5);
    EXPECT_EQ(s.totalSuppliers, 2); // absent: the number of rows

    // No data record: empty; a failed request and an unreadable count: not shown as empty.
    EXPECT_TRUE(readSummary(Json{{"success", true}}).suppliers.empty());
    EXPECT_THROW(readSummary(Json{{"status", "error"}, {"message", "Sesi habis"}}), consignment::LoadError);
    // A count that is present must be an integer or the text of one. Even 3.0 is refused, and the
    // call throws instead of falling back to the number of rows.
    for (const Json &count : {Json(3.5), Json("tiga"), Json(3.0)})
        EXPECT_THROW(readSummary(Json{{"data", Json{{"total_suppliers", count}}}}), consignment::LoadError) << count.dump();
    EXPECT_EQ(readSummary(Json{{"data", Json{{"total_suppliers", "4"}}}}).totalSuppliers, 4);
}
