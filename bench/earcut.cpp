/*
 * Triangulates one outline by clipping ears from a circular list of its corners. Run builds the
 * list counter-clockwise and hands it to Linked, which emits a triangle and unlinks a corner for
 * each ear it finds. When a whole round finds none, Linked moves on to stronger repairs:
 * filtering, then curing small crossings, then splitting the ring in two and starting over on each
 * half. Large outlines also thread their corners on a second list sorted by z-order, so an ear
 * test visits only corners near it.
 */
#include "bench/earcut.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace tolm::bench {
namespace {

// A corner on two lists: prev and next form a closed ring, while prevZ and nextZ form a list in z
// order with null ends. The number i is the caller's, and both copies of a corner made by a split
// share it. A z of -1 means not yet computed.
struct Node {
    std::uint32_t i;
    double x, y;
    Node* prev = nullptr;
    Node* next = nullptr;
    std::int32_t z = -1;
    Node* prevZ = nullptr;
    Node* nextZ = nullptr;
};

class Earcutter {
public:
    explicit Earcutter(std::vector<std::uint32_t>& triangles) : triangles_(triangles) {}

    void Run(const std::vector<double>& x, const std::vector<double>& y) {
        const std::size_t n = x.size();
        double area = 0;
        // Twice the signed area, positive for a counter-clockwise outline: the unit square (0,0),
        // (1,0), (1,1), (0,1) sums to 2. With no corners the loop never runs, so the wrapped j is
        // not used.
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) area += (x[j] - x[i]) * (y[i] + y[j]);
        Node* last = nullptr;
        // Counter-clockwise in the plane, whichever way the outline comes.
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = area > 0 ? k : n - 1 - k;
            last = Insert(static_cast<std::uint32_t>(i), x[i], y[i], last);
        }
        // An outline that repeats its first corner at the end loses the repeat. Remove leaves the
        // node's own links alone, so last->next is still good afterwards.
        if (last != nullptr && Equals(last, last->next)) {
            Remove(last);
            last = last->next;
        }
        if (last == nullptr || last->next == last->prev) return;
        if (n > 80) {
            const auto [minX, maxX] = std::minmax_element(x.begin(), x.end());
            const auto [minY, maxY] = std::minmax_element(y.begin(), y.end());
            minX_ = *minX;
            minY_ = *minY;
            const double size = std::max(*maxX - *minX, *maxY - *minY);
            // Scales the longer side to 32767, so each coordinate fits 15 bits: an extent of 100
            // gives 327.67 steps a unit. Zero leaves the z-order list unused.
            invSize_ = size != 0 ? 32767 / size : 0;
        }
        Linked(last, 0);
    }

private:
    Node* Insert(std::uint32_t i, double x, double y, Node* last) {
        Node* p = &nodes_.emplace_back(Node{i, x, y});
        if (last == nullptr) {
            p->prev = p->next = p;
        } else {
            p->next = last->next;
            p->prev = last;
            last->next->prev = p;
            last->next = p;
        }
        return p;
    }

    // The removed node keeps its own pointers, and callers rely on that to step on from it. The z
    // links are null at the list's ends and when no z-order list exists.
    static void Remove(Node* p) {
        p->next->prev = p->prev;
        p->prev->next = p->next;
        if (p->prevZ) p->prevZ->nextZ = p->nextZ;
        if (p->nextZ) p->nextZ->prevZ = p->prevZ;
    }

    // Negative for a left turn, which is a convex corner in a counter-clockwise ring: (0,0),
    // (1,0), (1,1) gives -1. Zero means the three are in line.
    static double Area(const Node* p, const Node* q, const Node* r) {
        return (q->y - p->y) * (r->x - q->x) - (q->x - p->x) * (r->y - q->y);
    }
    static bool Equals(const Node* a, const Node* b) { return a->x == b->x && a->y == b->y; }
    // Expects a counter-clockwise triangle; points on its edges count as inside.
    static bool PointInTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px,
                                double py) {
        return (cx - px) * (ay - py) >= (ax - px) * (cy - py) && (ax - px) * (by - py) >= (bx - px) * (ay - py) &&
               (bx - px) * (cy - py) >= (cx - px) * (by - py);
    }

    // Drops repeated corners and corners in line with their neighbours.
    static Node* Filter(Node* start, Node* end = nullptr) {
        if (end == nullptr) end = start;
        Node* p = start;
        bool again;
        do {
            again = false;
            if (Equals(p, p->next) || Area(p->prev, p, p->next) == 0) {
                // Steps back after a removal, since the corner before may now be in line too.
                // Moving end as well keeps it on a node still in the ring and makes the walk go
                // round again.
                Remove(p);
                p = end = p->prev;
                if (p == p->next) break;
                again = true;
            } else {
                p = p->next;
            }
        } while (again || p != end);
        return end;
    }

    void Linked(Node* ear, int pass) {
        if (ear == nullptr) return;
        // Only pass 0 builds the z-order list; the later passes use it as Remove has kept it.
        if (pass == 0 && invSize_ != 0) IndexCurve(ear);
        Node* stop = ear;
        while (ear->prev != ear->next) {
            Node* const prev = ear->prev;
            Node* const next = ear->next;
            if (invSize_ != 0 ? IsEarHashed(ear) : IsEar(ear)) {
                triangles_.insert(triangles_.end(), {prev->i, ear->i, next->i});
                Remove(ear);
                // Skips a corner after each ear so that triangles do not all fan out from one
                // corner. Moving stop gives the smaller ring a full round before the next repair.
                ear = next->next;
                stop = next->next;
                continue;
            }
            ear = next;
            if (ear == stop) {
                if (pass == 0) {
                    // Each repair hands the rest of the ring to another call, so this loop ends
                    // after it.
                    Linked(Filter(ear), 1);
                } else if (pass == 1) {
                    Linked(CureLocalIntersections(Filter(ear)), 2);
                } else {
                    Split(ear);
                }
                break;
            }
        }
    }

    static bool IsEar(const Node* ear) {
        const Node *a = ear->prev, *b = ear, *c = ear->next;
        if (Area(a, b, c) >= 0) return false;
        for (const Node* p = c->next; p != a; p = p->next) {
            // Only a reflex or flat corner can spoil an ear: if any corner lies within the
            // triangle, a reflex one does too.
            if (PointInTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y) && Area(p->prev, p, p->next) >= 0) {
                return false;
            }
        }
        return true;
    }

    bool IsEarHashed(const Node* ear) const {
        const Node *a = ear->prev, *b = ear, *c = ear->next;
        if (Area(a, b, c) >= 0) return false;
        const double x0 = std::min({a->x, b->x, c->x}), y0 = std::min({a->y, b->y, c->y});
        const double x1 = std::max({a->x, b->x, c->x}), y1 = std::max({a->y, b->y, c->y});
        // The z value never falls as x or y grows, so every corner within the triangle's box lies
        // between the values of the box's two extreme corners.
        const std::int32_t minZ = ZOrder(x0, y0), maxZ = ZOrder(x1, y1);
        const auto spoils = [&](const Node* p) {
            return p->x >= x0 && p->x <= x1 && p->y >= y0 && p->y <= y1 && p != a && p != c &&
                   PointInTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y) && Area(p->prev, p, p->next) >= 0;
        };
        const Node* p = ear->prevZ;
        const Node* n = ear->nextZ;
        // Walks outwards from the ear both ways at once, as a spoiling corner is likely to be
        // close. The two loops below finish whichever side still has corners in range.
        while (p && p->z >= minZ && n && n->z <= maxZ) {
            if (spoils(p)) return false;
            p = p->prevZ;
            if (spoils(n)) return false;
            n = n->nextZ;
        }
        for (; p && p->z >= minZ; p = p->prevZ) {
            if (spoils(p)) return false;
        }
        for (; n && n->z <= maxZ; n = n->nextZ) {
            if (spoils(n)) return false;
        }
        return true;
    }

    Node* CureLocalIntersections(Node* start) {
        Node* p = start;
        do {
            Node* const a = p->prev;
            Node* const b = p->next->next;
            // For corners a, p, q, b in a row where edge a-p crosses q-b, emits a, p, b and drops
            // p and q, joining a straight to b.
            if (!Equals(a, b) && Intersects(a, p, p->next, b) && LocallyInside(a, b) && LocallyInside(b, a)) {
                triangles_.insert(triangles_.end(), {a->i, p->i, b->i});
                Remove(p);
                Remove(p->next);
                p = start = b;
            }
            p = p->next;
        } while (p != start);
        return Filter(p);
    }

    void Split(Node* start) {
        Node* a = start;
        do {
            for (Node* b = a->next->next; b != a->prev; b = b->next) {
                // Copies of one corner left by an earlier split share a number and must not be
                // joined. If no pair passes, the ring gives no more triangles.
                if (a->i != b->i && IsValidDiagonal(a, b)) {
                    Node* c = SplitPolygon(a, b);
                    // The new edge may put its end corners in line with their neighbours, so both
                    // rings are filtered before they start again at pass 0.
                    a = Filter(a, a->next);
                    c = Filter(c, c->next);
                    Linked(a, 0);
                    Linked(c, 0);
                    return;
                }
            }
            a = a->next;
        } while (a != start);
    }

    static int Sign(double v) { return (v > 0) - (v < 0); }
    // Only meaningful when the three points are in line: it checks just the box around p and r.
    static bool OnSegment(const Node* p, const Node* q, const Node* r) {
        return q->x <= std::max(p->x, r->x) && q->x >= std::min(p->x, r->x) && q->y <= std::max(p->y, r->y) &&
               q->y >= std::min(p->y, r->y);
    }
    static bool Intersects(const Node* p1, const Node* q1, const Node* p2, const Node* q2) {
        // Segments cross when each has the other's ends on different sides. A zero sign means a
        // point in line, so touching counts as crossing too.
        const int o1 = Sign(Area(p1, q1, p2)), o2 = Sign(Area(p1, q1, q2));
        const int o3 = Sign(Area(p2, q2, p1)), o4 = Sign(Area(p2, q2, q1));
        if (o1 != o2 && o3 != o4) return true;
        return (o1 == 0 && OnSegment(p1, p2, q1)) || (o2 == 0 && OnSegment(p1, q2, q1)) ||
               (o3 == 0 && OnSegment(p2, p1, q2)) || (o4 == 0 && OnSegment(p2, q1, q2));
    }
    static bool IntersectsPolygon(const Node* a, const Node* b) {
        const Node* p = a;
        do {
            // Compares numbers, not addresses, so edges at a split's copy of a or b are skipped as
            // well.
            if (p->i != a->i && p->next->i != a->i && p->i != b->i && p->next->i != b->i &&
                Intersects(p, p->next, a, b)) {
                return true;
            }
            p = p->next;
        } while (p != a);
        return false;
    }
    static bool LocallyInside(const Node* a, const Node* b) {
        // At a convex corner b must lie between both edges; at a reflex one it is enough to be on
        // the inner side of either.
        return Area(a->prev, a, a->next) < 0 ? Area(a, b, a->next) >= 0 && Area(a, a->prev, b) >= 0
                                             : Area(a, b, a->prev) < 0 || Area(a, a->next, b) < 0;
    }
    static bool MiddleInside(const Node* a, const Node* b) {
        const Node* p = a;
        bool inside = false;
        const double px = (a->x + b->x) / 2, py = (a->y + b->y) / 2;
        do {
            // Counts edges to the right of the midpoint, flipping at each. The strict comparison
            // puts a corner at exactly that height on one side, so it is not counted twice.
            if (((p->y > py) != (p->next->y > py)) && p->next->y != p->y &&
                (px < (p->next->x - p->x) * (py - p->y) / (p->next->y - p->y) + p->x)) {
                inside = !inside;
            }
            p = p->next;
        } while (p != a);
        return inside;
    }
    static bool IsValidDiagonal(const Node* a, const Node* b) {
        return a->next->i != b->i && a->prev->i != b->i && !IntersectsPolygon(a, b) &&
               ((LocallyInside(a, b) && LocallyInside(b, a) && MiddleInside(a, b) &&
                 (Area(a->prev, a, b->prev) != 0 || Area(a, b->prev, b) != 0)) ||
                (Equals(a, b) && Area(a->prev, a, a->next) > 0 && Area(b->prev, b, b->next) > 0));
    }
    Node* SplitPolygon(Node* a, Node* b) {
        // Both rings need the diagonal's ends, so a and b are copied. Splitting ring 0 to 5
        // between 0 and 3 leaves 0, 3, 4, 5 with the originals and 0, 1, 2, 3 with the copies.
        Node* a2 = &nodes_.emplace_back(Node{a->i, a->x, a->y});
        Node* b2 = &nodes_.emplace_back(Node{b->i, b->x, b->y});
        Node* an = a->next;
        Node* bp = b->prev;
        a->next = b;
        b->prev = a;
        a2->next = an;
        an->prev = a2;
        b2->next = a2;
        a2->prev = b2;
        bp->next = b2;
        b2->prev = bp;
        return b2;
    }

    std::int32_t ZOrder(double px, double py) const {
        auto x = static_cast<std::uint32_t>((px - minX_) * invSize_);
        auto y = static_cast<std::uint32_t>((py - minY_) * invSize_);
        // Spreads the 16 low bits to the even places; y then takes the odd ones. Step (3, 1) gives
        // 5 | 2 = 7. With 15 bits each the result stays below 2^30, clear of the -1 mark.
        x = (x | (x << 8)) & 0x00FF00FF;
        x = (x | (x << 4)) & 0x0F0F0F0F;
        x = (x | (x << 2)) & 0x33333333;
        x = (x | (x << 1)) & 0x55555555;
        y = (y | (y << 8)) & 0x00FF00FF;
        y = (y | (y << 4)) & 0x0F0F0F0F;
        y = (y | (y << 2)) & 0x33333333;
        y = (y | (y << 1)) & 0x55555555;
        return static_cast<std::int32_t>(x | (y << 1));
    }

    void IndexCurve(Node* start) {
        Node* p = start;
        do {
            if (p->z == -1) p->z = ZOrder(p->x, p->y);
            p->prevZ = p->prev;
            p->nextZ = p->next;
            p = p->next;
        } while (p != start);
        // Cuts the ring copied into the z links just before start, as the sort needs a null end.
        // Its returned head is not kept, because ear tests start from the ear's own links.
        p->prevZ->nextZ = nullptr;
        p->prevZ = nullptr;
        SortLinked(p);
    }

    // A merge sort of the list by z, runs of doubling length.
    static Node* SortLinked(Node* list) {
        for (std::size_t inSize = 1;; inSize *= 2) {
            Node* p = list;
            Node* tail = nullptr;
            list = nullptr;
            std::size_t merges = 0;
            while (p) {
                ++merges;
                Node* q = p;
                std::size_t pSize = 0;
                // Advances q to the start of the second run; pSize is smaller than inSize when the
                // list ends first.
                for (std::size_t i = 0; i < inSize && q; ++i, q = q->nextZ) ++pSize;
                std::size_t qSize = inSize;
                while (pSize > 0 || (qSize > 0 && q)) {
                    Node* e;
                    if (pSize != 0 && (qSize == 0 || !q || p->z <= q->z)) {
                        e = p;
                        p = p->nextZ;
                        --pSize;
                    } else {
                        e = q;
                        q = q->nextZ;
                        --qSize;
                    }
                    if (tail) {
                        tail->nextZ = e;
                    } else {
                        list = e;
                    }
                    e->prevZ = tail;
                    tail = e;
                }
                p = q;
            }
            tail->nextZ = nullptr;
            // One merge covered the whole list, so it is sorted. Five nodes take 3, 2, then 1
            // merges.
            if (merges <= 1) return list;
        }
    }

    std::vector<std::uint32_t>& triangles_;
    // A deque, because adding at its end never moves the nodes that the links point to.
    std::deque<Node> nodes_;
    double minX_ = 0, minY_ = 0, invSize_ = 0;
};

}  // namespace

// The numbers appended are positions in x and y even if the outline was walked backwards. y must
// be as long as x.
void Earcut(const std::vector<double>& x, const std::vector<double>& y, std::vector<std::uint32_t>& triangles) {
    Earcutter(triangles).Run(x, y);
}

}  // namespace tolm::bench
