#pragma once
// The Tissot indicatrix of a Jacobian J = [[x_lambda, x_phi], [y_lambda, y_phi]] and back.
// With A = J G^-1 (G = diag of the globe lengths of unit steps of longitude and latitude),
// A = R(theta1) diag(s1 a, s2 b) R(theta2)^T: a >= b the semi-axes, theta1 the major
// axis on the map, theta2 on the globe (from east towards north); flag1 and flag2 are
// set when s1 and s2 are -1.
#include "GraphicsMatrix.h"
#include "VrmBase.h"

// c is the cosine of the latitude.
void TissotFromJacobian(const Matrix22& j, double c, double& a, double& b, vrm::Radians& theta1,
                        vrm::Radians& theta2, bool& flag1, bool& flag2);
// c, q and e2 are the cosine and squared sine of the latitude and the eccentricity squared.
void TissotFromJacobian(const Matrix22& j, double c, double q, double e2, double& a, double& b,
                        vrm::Radians& theta1, vrm::Radians& theta2, bool& flag1, bool& flag2);

void JacobianFromTissot(double a, double b, vrm::Radians theta1, vrm::Radians theta2, bool flag1, bool flag2,
                        double c, Matrix22& j);
void JacobianFromTissot(double a, double b, vrm::Radians theta1, vrm::Radians theta2, bool flag1, bool flag2,
                        double c, double q, double e2, Matrix22& j);

// U S V = A with U a rotation, S the diagonal of the singular values and V a rotation
// possibly with reflected rows.
void SingularValueDecompositionFromJacobian(const Matrix22& j, double c, Matrix22& u, Matrix22& s, Matrix22& v);
void SingularValueDecompositionFromJacobian(const Matrix22& j, double c, double q, double e2, Matrix22& u,
                                            Matrix22& s, Matrix22& v);
