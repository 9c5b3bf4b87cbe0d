# Writes numerics_fixture.txt: reference values of numpy and scipy for the
# tests of the fits, the linear systems and the statistics tables. Run once
# with python3 (python3-numpy, python3-scipy); the tests only read the file.
import math
import numpy as np
from scipy import stats

out = []
def put(key, values):
    out.append(key + ' ' + ' '.join(repr(float(v)) for v in values))

x = np.array([i / 7.0 for i in range(50)])
y = np.array([math.sin(v) * 3.0 + 0.1 * v * v - 0.5 + 0.01 * ((i * 37) % 11) for i, v in enumerate(x)])
put('x', x)
put('y', y)
for degree in range(1, 7):
    put('polyfit%d' % degree, np.polyfit(x, y, degree)[::-1])
r = stats.linregress(x, y)
resid = y - (r.intercept + r.slope * x)
put('linregress', [r.intercept, r.slope, math.sqrt((resid ** 2).sum() / (len(x) - 2))])
put('moving3', [y[i] if i == 0 else np.mean(y[max(0, i - min(i, 3) + 1):i + 1]) for i in range(len(y))])
a = np.array([[2.0, 1, -1, 3], [1, 5, 2, 0], [-3, 2, 7, 1], [4, 0, 1, 6]])
b = np.array([1.0, 2, 3, 4])
put('system_a', a.flatten())
put('system_b', b)
put('system_x', np.linalg.solve(a, b))
near = np.array([[1.0, 1.0], [1.0, 1.0 + 1e-10]])
put('near_a', near.flatten())
put('near_x', np.linalg.solve(near, np.array([2.0, 2.0 + 1e-10])))
sample = np.array([1.0, 2.5, 2.0, 1.5, 2.2, 1.9, 9.0, 2.1])
put('sample', sample)
put('sample_stats', [sample.mean(), sample.std(ddof=1), sample.var(ddof=0)])
n = len(sample)
t = stats.t.ppf(1 - 0.05 / n, n - 2)
put('grubbs8', [(n - 1) / math.sqrt(n) * math.sqrt(t * t / (n - 2 + t * t))])
put('t', [v for d in range(1, 31) for v in (stats.t.ppf(0.975, d), stats.t.ppf(0.995, d),
                                             stats.t.ppf(0.95, d), stats.t.ppf(0.99, d))])
put('f', [stats.f.ppf(0.99, d1, d2) for d2 in range(1, 11) for d1 in range(1, 11)])
put('grubbs', [(k - 1) / math.sqrt(k) * math.sqrt(stats.t.ppf(1 - 0.05 / k, k - 2) ** 2 /
               (k - 2 + stats.t.ppf(1 - 0.05 / k, k - 2) ** 2)) for k in range(3, 28)])
# Thinning by 4: every fourth point, its y the moving average of 4 there.
put('thin4_x', x[::4])
put('thin4_y', [y[k] if k == 0 else np.mean(y[k - min(k, 4) + 1:k + 1]) for k in range(0, len(y), 4)])
# Outlier removal: three spikes in the series, judged by the standard error
# of the line and the mean (both taken once) against Grubbs' critical value
# of the points left, from the last point to the first.
spiky = y.copy()
spiky[[7, 23, 41]] += [25.0, -30.0, 40.0]
put('spiky_y', spiky)
r = stats.linregress(x, spiky)
s = math.sqrt(((spiky - (r.intercept + r.slope * x)) ** 2).sum() / (len(x) - 2))
mean = spiky.mean()
def grubbs_value(k):
    t = stats.t.ppf(1 - 0.05 / k, k - 2)
    return (k - 1) / math.sqrt(k) * math.sqrt(t * t / (k - 2 + t * t))
left = len(x)
kept = []
for p in reversed(range(len(x))):
    if abs(spiky[p] - mean) / s > grubbs_value(min(left, 27)):
        left -= 1
    else:
        kept.append(p)
put('spiky_kept', sorted(kept))
# The curve functions on a grid.
grid = np.linspace(0.25, 9.75, 39)
put('curve_x', grid)
put('power', 2.5 / np.power(grid + 0.5, 1.7))
put('reciprocal', 3.0 / grid ** 3)
put('poly6', np.polyval([0.001, -0.02, 0.1, 0.3, -1.5, 2.0, 0.7], grid))
with open('numerics_fixture.txt', 'w') as f:
    f.write('\n'.join(out) + '\n')
