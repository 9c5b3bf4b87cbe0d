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
with open('numerics_fixture.txt', 'w') as f:
    f.write('\n'.join(out) + '\n')
