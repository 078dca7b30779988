"""The start-up targets: each compares medians of one run with a yardstick measured in the
same run, so the machine's load cancels out."""

import statistics


def summary(values):
    """(median, min, max) of the values that were measured, or None."""
    values = [v for v in values if v is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


class Target:
    def __init__(self, text, check):
        self.text = text
        self.check = check  # figures -> (what was measured, met)


def ratio_target(text, key, yardstick, limit, unit, scale=1.0):
    """Tindravel's median of key within limit times the yardstick program's median."""
    def check(figures):
        ours, theirs = figures.median("tindravel", key), figures.median(yardstick, key)
        if ours is None or theirs is None:
            return "not measured", False
        measured = (f"{ours * scale:.1f} {unit} vs {theirs * scale:.1f} {unit} = "
                    f"{ours / theirs:.2f}x")
        return measured, ours <= limit * theirs
    return Target(text, check)


def second_start_time(figures):
    ours, floor = figures.second["second_ms"], figures.second["true_ms"]
    if ours is None or floor is None:
        return "not measured", False
    return (f"{ours[0]:.2f} ms vs {floor[0]:.2f} ms = {ours[0] / floor[0]:.2f}x",
            ours[0] <= 2 * floor[0])


def second_start_without_qt(figures):
    trace, needed = figures.trace, figures.needed
    linked = [name for name in needed if name.startswith("libQt")]
    measured = (f"`readelf -d`: {', '.join(linked) or 'no Qt library'}; opened at run time: "
                f"{', '.join(trace['qt_libraries']) or 'no Qt library'}")
    return measured, not linked and not trace["qt_libraries"]


TARGETS = [
    ratio_target("window mapped within 1.1x of the bare Qt window", "mapped_ms", "bare", 1.1,
                 "ms"),
    ratio_target("peak memory within 1.05x of the bare Qt window", "peak_kib", "bare", 1.05,
                 "MiB", scale=1 / 1024),
    ratio_target("CPU over the window at most the bare Qt window's", "cpu_ms", "bare", 1.0,
                 "ms"),
    Target("second start within 2x of `/bin/true` started the same way", second_start_time),
    Target("second start loads no Qt library", second_start_without_qt),
]


class Figures:
    """What the targets and the report read: each program's runs, summarised."""

    def __init__(self, results, second, true_ms, trace, needed):
        self.results = results  # {key: [run dicts]}
        self.second = {"second_ms": summary([r["second_ms"] for r in second]),
                       "end_ms": summary([r["end_ms"] for r in second]),
                       "true_ms": summary(true_ms)}
        self.trace = trace
        self.needed = needed

    def stats(self, key, metric):
        return summary([r.get(metric) for r in self.results.get(key, [])])

    def median(self, key, metric):
        stats = self.stats(key, metric)
        return stats[0] if stats else None


def evaluate(figures):
    """[(target text, measured text, met)] in the order of TARGETS."""
    return [(target.text, *target.check(figures)) for target in TARGETS]
