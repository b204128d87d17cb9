// SPDX-License-Identifier: GPL-3.0-or-later

#include "fixtures.h"

#include <array>
#include <cstdint>

namespace {

// The name pools below are picked from by index with wrap-around, so every matter, person and item
// is built from the same few entries and any count of them stays deterministic.
constexpr std::array MATTERS{u"春节回家准备", u"公司年会筹备", u"搬家",     u"周末露营", u"装修新房",
                             u"孩子开学",     u"出差上海",     u"婚礼筹备", u"社区义卖", u"毕业旅行",
                             u"季度总结会",   u"老人体检",     u"团建活动", u"新店开业", u"读书会"};
constexpr std::array TASKS{u"购买火车票", u"预订酒店",     u"整理行李",     u"确认场地", u"发送邀请函",
                           u"采购食材",   u"联系搬家公司", u"打包厨房用品", u"办理签证", u"准备演讲稿",
                           u"预约体检",   u"租用音响设备", u"核对预算",     u"布置会场", u"打印资料"};
constexpr std::array SURNAMES{u"张", u"王", u"李", u"赵", u"刘", u"陈", u"杨", u"黄", u"周", u"吴"};
constexpr std::array GIVEN{u"伟", u"芳", u"娜", u"敏", u"静", u"磊", u"洋", u"艳", u"勇", u"军", u"杰", u"婷"};
constexpr std::array MATERIALS{u"矿泉水", u"纸巾", u"方便面", u"一次性餐具", u"胶带", u"垃圾袋", u"充电宝", u"雨伞"};
constexpr std::array UNITS{u"箱", u"包", u"个", u"套", u"卷"};
constexpr std::array TOOLS{u"帐篷", u"手电筒", u"螺丝刀", u"梯子", u"投影仪", u"电钻", u"推车", u"对讲机"};
constexpr std::array OTHERS{u"护照", u"身份证复印件", u"合同", u"发票", u"钥匙", u"会员卡", u"保险单"};

template <typename Array>
QString pick(const Array &names, int n)
{
    // The index wraps around the pool: with 15 tasks, n = 17 picks entry 2.
    return QString::fromUtf16(names[static_cast<std::size_t>(n) % names.size()]);
}

// Distinct 8-hex-digit ids without a random source: a bijection of a counter.
QString make_id(std::uint32_t counter)
{
    // Multiplying by an odd constant and adding a constant are one-to-one modulo 2^32, and so is x
    // ^= x >> 15, so distinct counters always give distinct ids.
    std::uint32_t x = counter * 2654435761u + 0x9E3779B9u;
    x ^= x >> 15;
    // Zero-padded to exactly 8 hex digits, so every id has the same length.
    return QStringLiteral("%1").arg(x, 8, 16, QLatin1Char('0'));
}

// Shared by every matter built; make_matters resets it so that a run starts from the same ids each
// time.
std::uint32_t next_id = 1;

QString person_name(int n)
{
    // The surname cycles by n % 10 and the given name by (n / 3 + n) % 12; n = 4 gives surname 4
    // and given name 5.
    return pick(SURNAMES, n) + pick(GIVEN, n / 3 + n);
}

} // namespace

Project make_matter(int index, int tasks, int items_per_kind)
{
    // For index 13, created_at takes month 02, day 14, minute 13 and fraction 102947 (13 × 7919).
    Project p{
        .name = pick(MATTERS, index) + QStringLiteral(" 第%1期").arg(index + 1),
        .id = make_id(next_id++),
        .created_at = QStringLiteral("2026-%1-%2T09:%3:00.%4")
                          .arg(index % 12 + 1, 2, 10, QLatin1Char('0'))
                          .arg(index % 28 + 1, 2, 10, QLatin1Char('0'))
                          .arg(index % 60, 2, 10, QLatin1Char('0'))
                          .arg(index * 7919 % 1000000, 6, 10, QLatin1Char('0')),
    };
    // Each pass adds one item of every kind, drawing ids in the order personnel, material, tool,
    // other.
    for (int i = 0; i < items_per_kind; ++i) {
        p.personnel.append(
            Personnel{.name = person_name(index + i), .id = make_id(next_id++), .completed = i % 3 == 0});
        p.materials.append(Material{.name = pick(MATERIALS, index + i),
                                    .quantity = i % 4 + 1,
                                    .unit = pick(UNITS, i),
                                    .id = make_id(next_id++),
                                    .completed = i % 2 == 0});
        p.tools.append(Tool{.name = pick(TOOLS, index + i),
                            .quantity = 1,
                            .unit = pick(UNITS, i + 2),
                            .id = make_id(next_id++),
                            .completed = i % 4 == 0});
        p.others.append(OtherItem{.name = pick(OTHERS, index + i), .id = make_id(next_id++), .completed = false});
    }
    for (int t = 0; t < tasks; ++t) {
        Task task{
            .name = pick(TASKS, index + t) + (t >= int(TASKS.size()) ? QStringLiteral("（%1）").arg(t) : QString()),
            .deadline = t % 3 == 0 ? QString() : QStringLiteral("2026-%1-15").arg(t % 12 + 1, 2, 10, QLatin1Char('0')),
            .id = make_id(next_id++)};
        if (t % 2 == 0) {
            task.completed = true;
            task.completed_at = QStringLiteral("2026-03-%1T18:20:05.123456").arg(t % 28 + 1, 2, 10, QLatin1Char('0'));
        }
        // Skipped when there are no items, which keeps the modulo below off zero and the lists
        // from being indexed empty.
        if (items_per_kind > 0) {
            task.personnel_ids.append(p.personnel[t % items_per_kind].id);
            task.material_ids.append(p.materials[(t + 1) % items_per_kind].id);
            if (t % 2 == 0)
                task.tool_ids.append(p.tools[t % items_per_kind].id);
            else
                task.other_ids.append(p.others[t % items_per_kind].id);
        }
        p.tasks.append(std::move(task));
    }
    return p;
}

QList<Project> make_matters(int count)
{
    next_id = 1;
    QList<Project> projects;
    projects.reserve(count);
    for (int i = 0; i < count; ++i)
        projects.append(make_matter(i));
    return projects;
}

QList<Project> make_matters_with_large_first(int count, int tasks, int items)
{
    QList<Project> projects = make_matters(count);
    // The large replacement draws new ids after all the others, so ids stay distinct; items = 100
    // gives 25 of each kind.
    projects[0] = make_matter(0, tasks, items / 4);
    return projects;
}
