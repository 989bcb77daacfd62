/*
 * Builds, combines and inverts 4x4 transforms and applies them to points. A matrix4 holds its four
 * columns in x, y, z and t, with the translation in t. The operations copy their inputs into local
 * arrays, compute there and write the result last, so dst may be the same object as an input.
 * Rotation, translation and scaling act after the transform already in m.
 */
#include "vyn-math.h"

#include <cmath>

namespace {

using Mat = float[4][4]; // [column][row]

void toArray(const matrix4 *m, Mat out)
{
	const vec4 *cols[4] = {&m->x, &m->y, &m->z, &m->t};
	for (int c = 0; c < 4; c++) {
		out[c][0] = cols[c]->x;
		out[c][1] = cols[c]->y;
		out[c][2] = cols[c]->z;
		out[c][3] = cols[c]->w;
	}
}

void fromArray(const Mat in, matrix4 *m)
{
	vec4 *cols[4] = {&m->x, &m->y, &m->z, &m->t};
	for (int c = 0; c < 4; c++)
		*cols[c] = {in[c][0], in[c][1], in[c][2], in[c][3]};
}

// Column-major product p * q (q acts first).
void product(const Mat p, const Mat q, Mat out)
{
	for (int c = 0; c < 4; c++)
		for (int r = 0; r < 4; r++) {
			// Summed in double and rounded to float once per element, which keeps long chains of
			// products closer.
			double sum = 0;
			for (int k = 0; k < 4; k++)
				sum += double(p[k][r]) * q[c][k];
			out[c][r] = float(sum);
		}
}

// With m scaling by 2 and op moving x by 5, the point x = 3 goes to 6 and then 11; the other order
// would give 16.
void applyAfter(matrix4 *dst, const matrix4 *m, const Mat op)
{
	Mat a, out;
	toArray(m, a);
	product(op, a, out);
	fromArray(out, dst);
}

void identityArray(Mat out)
{
	for (int c = 0; c < 4; c++)
		for (int r = 0; r < 4; r++)
			out[c][r] = c == r ? 1.0f : 0.0f;
}

} // namespace

extern "C" {

void vec2_set(vec2 *dst, float x, float y)
{
	if (dst)
		*dst = {x, y};
}

void vec3_set(vec3 *dst, float x, float y, float z)
{
	if (dst)
		*dst = {x, y, z, 0.0f};
}

void vec4_set(vec4 *dst, float x, float y, float z, float w)
{
	if (dst)
		*dst = {x, y, z, w};
}

void axisang_set(axisang *dst, float x, float y, float z, float w)
{
	if (dst)
		*dst = {x, y, z, w};
}

void matrix4_identity(matrix4 *dst)
{
	if (!dst)
		return;
	Mat id;
	identityArray(id);
	fromArray(id, dst);
}

void matrix4_mul(matrix4 *dst, const matrix4 *a, const matrix4 *b)
{
	if (!dst || !a || !b)
		return;
	Mat pa, pb, out;
	toArray(a, pa);
	toArray(b, pb);
	// The operands are swapped because product lets its second one act first: the result applies
	// a, then b.
	product(pb, pa, out);
	fromArray(out, dst);
}

// Inverts m by reducing it to the identity while the same row steps turn an identity beside it
// into the inverse. Returns false for a singular matrix and leaves dst as it was.
bool matrix4_inv(matrix4 *dst, const matrix4 *m)
{
	if (!dst || !m)
		return false;
	// Gauss-Jordan on the row-major form, in double for stability.
	Mat a;
	toArray(m, a);
	double w[4][8];
	for (int r = 0; r < 4; r++)
		for (int c = 0; c < 4; c++) {
			// The indices swap here, since the array is [column][row] and the elimination works on
			// rows.
			w[r][c] = a[c][r];
			w[r][c + 4] = r == c ? 1.0 : 0.0;
		}
	for (int col = 0; col < 4; col++) {
		// The largest remaining entry of the column becomes the pivot: a quarter turn about z has
		// about 0 at the top left, yet it is invertible once its rows are swapped.
		int pivot = col;
		for (int r = col + 1; r < 4; r++)
			if (std::fabs(w[r][col]) > std::fabs(w[pivot][col]))
				pivot = r;
		if (std::fabs(w[pivot][col]) < 1e-12)
			return false;
		if (pivot != col)
			for (int c = 0; c < 8; c++)
				std::swap(w[pivot][c], w[col][c]);
		// Kept apart because the loop overwrites w[col][col] with 1 before it reaches the later
		// columns.
		const double div = w[col][col];
		for (int c = 0; c < 8; c++)
			w[col][c] /= div;
		for (int r = 0; r < 4; r++) {
			if (r == col)
				continue;
			const double f = w[r][col];
			for (int c = 0; c < 8; c++)
				w[r][c] -= f * w[col][c];
		}
	}
	Mat out;
	for (int r = 0; r < 4; r++)
		for (int c = 0; c < 4; c++)
			out[c][r] = float(w[r][c + 4]);
	fromArray(out, dst);
	return true;
}

void matrix4_rotate_aa4f(matrix4 *dst, const matrix4 *m, float x, float y, float z, float rad)
{
	if (!dst || !m)
		return;
	const double len = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
	// An axis of no length gives no direction to turn about and would divide by zero, so m is
	// passed on unturned.
	if (len == 0.0) {
		*dst = *m;
		return;
	}
	const double ux = x / len, uy = y / len, uz = z / len;
	const double c = std::cos(rad), s = std::sin(rad), t = 1.0 - c;
	// Rodrigues; about z this maps (x, y) to (x cos - y sin, x sin + y cos).
	Mat r;
	identityArray(r);
	r[0][0] = float(t * ux * ux + c);
	r[0][1] = float(t * ux * uy + s * uz);
	r[0][2] = float(t * ux * uz - s * uy);
	r[1][0] = float(t * ux * uy - s * uz);
	r[1][1] = float(t * uy * uy + c);
	r[1][2] = float(t * uy * uz + s * ux);
	r[2][0] = float(t * ux * uz + s * uy);
	r[2][1] = float(t * uy * uz - s * ux);
	r[2][2] = float(t * uz * uz + c);
	applyAfter(dst, m, r);
}

// The w of aa is the angle in radians; x, y and z are the axis, of any length.
void matrix4_rotate_aa(matrix4 *dst, const matrix4 *m, const axisang *aa)
{
	if (aa)
		matrix4_rotate_aa4f(dst, m, aa->x, aa->y, aa->z, aa->w);
}

void matrix4_translate3f(matrix4 *dst, const matrix4 *m, float x, float y, float z)
{
	if (!dst || !m)
		return;
	Mat op;
	identityArray(op);
	op[3][0] = x;
	op[3][1] = y;
	op[3][2] = z;
	applyAfter(dst, m, op);
}

void matrix4_translate3v(matrix4 *dst, const matrix4 *m, const vec3 *v)
{
	if (v)
		matrix4_translate3f(dst, m, v->x, v->y, v->z);
}

void matrix4_scale3f(matrix4 *dst, const matrix4 *m, float x, float y, float z)
{
	if (!dst || !m)
		return;
	Mat op;
	identityArray(op);
	op[0][0] = x;
	op[1][1] = y;
	op[2][2] = z;
	applyAfter(dst, m, op);
}

void vec3_transform(vec3 *dst, const vec3 *v, const matrix4 *m)
{
	if (!dst || !v || !m)
		return;
	// The point counts as having w = 1, so the translation applies, and the result is not divided
	// by a w.
	const double px = v->x, py = v->y, pz = v->z;
	const vec3 out = {
	    float(m->x.x * px + m->y.x * py + m->z.x * pz + m->t.x),
	    float(m->x.y * px + m->y.y * py + m->z.y * pz + m->t.y),
	    float(m->x.z * px + m->y.z * py + m->z.z * pz + m->t.z),
	    0.0f,
	};
	*dst = out;
}
}
